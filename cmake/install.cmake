# What `cmake --install` puts in place on Linux besides the program (client/CMakeLists.txt):
# a desktop entry and the bundle icons in the hicolor theme, both named by the identifier,
# which is also the program's name to the desktop (WM_CLASS).
if(NOT HOSTKIT_BACKEND STREQUAL "gtk")
  return()
endif()
include(GNUInstallDirs)

set(QUORVANE_PRODUCT_NAME "Quorvane")
# As the client builds it: the short name, a dot and the maker's domain.
set(QUORVANE_IDENTIFIER "qvrn.${QUORVANE_DOMAIN}")

configure_file(${CMAKE_SOURCE_DIR}/client/linux/quorvane.desktop.in
  ${CMAKE_BINARY_DIR}/client/${QUORVANE_IDENTIFIER}.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/client/${QUORVANE_IDENTIFIER}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Bundle icon and the hicolor size it serves.
foreach(icon_and_size IN ITEMS "32x32.png|32x32" "128x128.png|128x128" "128x128@2x.png|256x256")
  string(REPLACE "|" ";" icon_and_size "${icon_and_size}")
  list(GET icon_and_size 0 icon)
  list(GET icon_and_size 1 size)
  if(EXISTS ${CMAKE_SOURCE_DIR}/client/icons/${icon})
    install(FILES ${CMAKE_SOURCE_DIR}/client/icons/${icon}
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
      RENAME ${QUORVANE_IDENTIFIER}.png)
  endif()
endforeach()
