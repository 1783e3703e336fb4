# The gtk backend: GTK 3 windows with WebKitGTK 4.1 web views on the GLib main loop.
pkg_check_modules(HOSTKIT_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 x11)

hostkit_add_backend(gtk)
target_link_libraries(hostkit_gtk PUBLIC PkgConfig::HOSTKIT_GTK)

# Test and demo builds trust a certificate of their own for the maker's host alone; the
# certificate is compiled in, so the program does not depend on the file at run time.
set(QUORVANE_TEST_CERTIFICATE "" CACHE FILEPATH
  "PEM certificate the web engine trusts for QUORVANE_HOST (test and demo builds only)")
set(HOSTKIT_TRUSTED_CERTIFICATE_PEM "")
set(HOSTKIT_TRUSTED_CERTIFICATE_HOST "")
if(QUORVANE_TEST_CERTIFICATE)
  file(READ "${QUORVANE_TEST_CERTIFICATE}" HOSTKIT_TRUSTED_CERTIFICATE_PEM)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QUORVANE_TEST_CERTIFICATE}")
  # The engine matches the host without its port.
  string(REGEX REPLACE ":[0-9]+$" "" HOSTKIT_TRUSTED_CERTIFICATE_HOST "${QUORVANE_HOST}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/trusted_certificate.hpp.in
  ${CMAKE_CURRENT_BINARY_DIR}/generated/gtk/trusted_certificate.hpp @ONLY)
target_include_directories(hostkit_gtk PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated/gtk)
