# Build-time embedding: the front-end directory becomes the client's BUILT_IN_ASSETS, and
# hostkit's page scripts (its page API and the plugins' page.js files) become texts in
# hostkit. Both are generated sources, rebuilt when any input file changes.
pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)

add_executable(embed_assets ${CMAKE_SOURCE_DIR}/hostkit/tools/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE PkgConfig::BROTLIENC PkgConfig::LIBCRYPTO)

# The built-in assets are decoded at run time by hostkit's core, whose objects every backend
# library carries.
target_link_libraries(hostkit_core PUBLIC PkgConfig::BROTLIDEC)
set(hostkit_backend_libraries headless ${HOSTKIT_BACKEND})
list(REMOVE_DUPLICATES hostkit_backend_libraries)
foreach(backend IN LISTS hostkit_backend_libraries)
  target_link_libraries(hostkit_${backend} PUBLIC PkgConfig::BROTLIDEC)
endforeach()

set(EMBED_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated/embedded)
file(MAKE_DIRECTORY ${EMBED_GENERATED_DIR})

# hostkit's page scripts. The plugins' order is the order of plugin_page_scripts().
set(HOSTKIT_PAGE_API_SCRIPT ${CMAKE_SOURCE_DIR}/hostkit/src/core/page_api.js)
set(HOSTKIT_PLUGIN_PAGE_SCRIPTS)
foreach(plugin IN ITEMS dialog global-shortcut notification positioner shell)
  list(APPEND HOSTKIT_PLUGIN_PAGE_SCRIPTS ${CMAKE_SOURCE_DIR}/hostkit/src/plugins/${plugin}/page.js)
endforeach()

# Writes output, a source defining the array name (declared in header) with the files' texts.
function(embed_texts output header name description)
  add_custom_command(
    OUTPUT ${output}
    COMMAND embed_assets texts ${output} ${header} ${name} ${ARGN}
    DEPENDS embed_assets ${ARGN}
    COMMENT "Embedding ${description}"
    VERBATIM)
endfunction()

embed_texts(${EMBED_GENERATED_DIR}/page_api_template.cpp core/page_api.hpp
  hostkit::core::PAGE_API_TEMPLATE "hostkit's page API script" ${HOSTKIT_PAGE_API_SCRIPT})
embed_texts(${EMBED_GENERATED_DIR}/plugin_page_scripts.cpp plugins/page_scripts.hpp
  hostkit::plugins::PLUGIN_PAGE_SCRIPTS "the plugins' page scripts" ${HOSTKIT_PLUGIN_PAGE_SCRIPTS})

# The front-end directory, "../src" seen from the client.
set(QUORVANE_FRONTEND_DIR ${CMAKE_SOURCE_DIR}/src)
file(GLOB_RECURSE QUORVANE_FRONTEND_FILES CONFIGURE_DEPENDS ${QUORVANE_FRONTEND_DIR}/*)
add_custom_command(
  OUTPUT ${EMBED_GENERATED_DIR}/built_in_assets_data.cpp
  COMMAND embed_assets assets ${QUORVANE_FRONTEND_DIR} ${EMBED_GENERATED_DIR}/built_in_assets_data.cpp
    built_in_assets_data.hpp quorvane::BUILT_IN_ASSETS
  DEPENDS embed_assets ${QUORVANE_FRONTEND_FILES}
  COMMENT "Embedding the built-in start page"
  VERBATIM)

# The consuming targets live in other directories, where these commands' rules are not
# visible; one target here runs them, and the consumers wait for it.
add_custom_target(embedded_sources DEPENDS
  ${EMBED_GENERATED_DIR}/page_api_template.cpp
  ${EMBED_GENERATED_DIR}/plugin_page_scripts.cpp
  ${EMBED_GENERATED_DIR}/built_in_assets_data.cpp)
target_sources(hostkit_core PRIVATE
  ${EMBED_GENERATED_DIR}/page_api_template.cpp
  ${EMBED_GENERATED_DIR}/plugin_page_scripts.cpp)
target_sources(client_lib PRIVATE ${EMBED_GENERATED_DIR}/built_in_assets_data.cpp)
add_dependencies(hostkit_core embedded_sources)
add_dependencies(client_lib embedded_sources)

if(QUORVANE_TESTS)
  find_program(NODE_EXECUTABLE NAMES node nodejs REQUIRED)
  file(GLOB QUORVANE_JS_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/js/*.test.mjs)
  enable_testing()
  # The tests read the same .js files the build embeds.
  add_test(NAME page_scripts COMMAND ${NODE_EXECUTABLE} --test ${QUORVANE_JS_TESTS})
  set_tests_properties(page_scripts PROPERTIES TIMEOUT 120 LABELS js)
endif()
