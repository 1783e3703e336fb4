# The gtk backend's bridge scripts become texts in its library, like hostkit's page scripts
# (cmake/assets.cmake, whose embed_texts this uses).
if(HOSTKIT_BACKEND STREQUAL "gtk")
  set(gtk_bridge_dir ${CMAKE_SOURCE_DIR}/hostkit/src/backend/gtk)
  set(gtk_bridge_scripts ${EMBED_GENERATED_DIR}/gtk_bridge_scripts.cpp)
  embed_texts(${gtk_bridge_scripts} backend/gtk/bridge_scripts.hpp hostkit::gtk::BRIDGE_SCRIPTS
    "the gtk backend's bridge scripts" ${gtk_bridge_dir}/bridge_page.js ${gtk_bridge_dir}/bridge_relay.js)
  add_custom_target(gtk_bridge_scripts DEPENDS ${gtk_bridge_scripts})
  target_sources(hostkit_gtk PRIVATE ${gtk_bridge_scripts})
  add_dependencies(hostkit_gtk gtk_bridge_scripts)
endif()
