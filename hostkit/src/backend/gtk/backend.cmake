# The gtk backend: GTK 3 windows with WebKitGTK 4.1 web views on the GLib main loop.
# 2.40 for replies to script messages, which carry the answers of posted calls.
pkg_check_modules(HOSTKIT_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1>=2.40 x11)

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

# The bridge scripts become texts in the library, like hostkit's page scripts
# (cmake/assets.cmake, whose embed_assets tool this runs), in the order bridge_scripts.hpp
# names them.
set(gtk_bridge_scripts ${CMAKE_CURRENT_BINARY_DIR}/generated/gtk/bridge_scripts.cpp)
set(gtk_bridge_sources ${CMAKE_CURRENT_LIST_DIR}/bridge_page.js ${CMAKE_CURRENT_LIST_DIR}/bridge_relay.js)
add_custom_command(
  OUTPUT ${gtk_bridge_scripts}
  COMMAND embed_assets texts ${gtk_bridge_scripts} backend/gtk/bridge_scripts.hpp
    hostkit::gtk::BRIDGE_SCRIPTS ${gtk_bridge_sources}
  DEPENDS embed_assets ${gtk_bridge_sources}
  COMMENT "Embedding the gtk backend's bridge scripts"
  VERBATIM)
target_sources(hostkit_gtk PRIVATE ${gtk_bridge_scripts})
