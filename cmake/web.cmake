# The browser build (Emscripten, the `web` preset). The libraries come from the
# folder scripts/web-deps.sh builds them into; scripts/web.sh passes it.
set(BRISKLANE_WEB_DEPS "" CACHE PATH "The folder scripts/web-deps.sh built the browser's libraries into")
set(BRISKLANE_WEB_OUT "${PROJECT_SOURCE_DIR}/build/web" CACHE PATH "Where the page is laid out")
if(NOT EXISTS "${BRISKLANE_WEB_DEPS}/stamp")
  message(FATAL_ERROR "BRISKLANE_WEB_DEPS (\"${BRISKLANE_WEB_DEPS}\") is not a finished build of "
                      "scripts/web-deps.sh; 'bash scripts/web.sh' builds it and passes it")
endif()
set(deps ${BRISKLANE_WEB_DEPS})

function(brisklane_web_library name)
  cmake_parse_arguments(W "" "" "INCLUDE;LIBS" ${ARGN})
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE ${W_INCLUDE})
  foreach(lib ${W_LIBS})
    target_link_libraries(${name} INTERFACE ${deps}/lib/lib${lib}.a)
  endforeach()
endfunction()

brisklane_web_library(brisklane_web_bullet INCLUDE ${deps}/include/bullet
  LIBS BulletDynamics BulletCollision LinearMath)
brisklane_web_library(brisklane_web_stb INCLUDE ${deps}/include LIBS stb)
brisklane_web_library(brisklane_web_json INCLUDE ${deps}/include)
brisklane_web_library(brisklane_web_sdl2 INCLUDE ${deps}/include/SDL2 LIBS SDL2)
brisklane_web_library(brisklane_web_imgui INCLUDE ${deps}/include/imgui LIBS imgui)
set(BULLET_INCLUDE_DIRS ${deps}/include/bullet)
set(BULLET_LINK_LIBRARIES brisklane_web_bullet)
set(BRISKLANE_PLATFORM_LIBS brisklane_web_bullet brisklane_web_stb brisklane_web_json)
# The store's file is SQLite's on the desktop; the page keeps its store in IndexedDB.
# The desktop's benchmark reads the process's memory from Linux; the page has one of its own.
set(BRISKLANE_WEB_LEAVES_OUT ${PROJECT_SOURCE_DIR}/platform/prefs/pref_db.cpp ${PROJECT_SOURCE_DIR}/app/desktop/bench.cpp)

# The game throws and catches (a start that cannot go on, a document that does
# not parse), and a thread it cannot start falls back on work done in place:
# both need exceptions that can be caught.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# The C++20 pieces that emscripten 3.1.6's libc++ lacks (<coroutine>, std::bit_cast).
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/cmake/web-libcxx)
# The coroutine TS's names stand in for the standard's (cmake/web-libcxx/coroutine).
add_compile_options(-Wno-deprecated-experimental-coroutine)
# nlohmann-json is header-only, and the platform's own headers name it.
include_directories(SYSTEM ${deps}/include)

# The front end in the page: the desktop's, without the X11 pieces.
macro(brisklane_web_front_end)
  brisklane_layer(brisklane_desktop PATHS app/desktop PUBLIC brisklane_sim brisklane_web_sdl2 brisklane_web_imgui)
  target_compile_definitions(brisklane_desktop PUBLIC BRISKLANE_HAS_DESKTOP=1 BRISKLANE_APP_ID="${BRISKLANE_APP_ID}")
  brisklane_front_end_files(brisklane_desktop)
  set(BRISKLANE_FRONT_END brisklane_desktop)
endmacro()

# The page: index.html, brisklane.js and .wasm, and brisklane.data (the
# courses and the UI's font, unpacked into the page's file system at start).
function(brisklane_web_page)
  set(out ${BRISKLANE_WEB_OUT})
  set(font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} is missing: install fonts-dejavu-core")
  endif()
  add_executable(brisklane_page app/web/page_main.cpp)
  target_link_libraries(brisklane_page PRIVATE ${BRISKLANE_FRONT_END})
  set_target_properties(brisklane_page PROPERTIES OUTPUT_NAME brisklane SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${out})
  set(pre ${PROJECT_SOURCE_DIR}/platform/web/browser_store.js ${PROJECT_SOURCE_DIR}/app/web/page.js)
  target_link_options(brisklane_page PRIVATE
    -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=128MB -sTOTAL_STACK=1MB -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1
    "-sEXPORTED_RUNTIME_METHODS=['FS','ENV','ccall','UTF8ToString','stringToUTF8','lengthBytesUTF8']"
    "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_page_console']"
    # What SDL's browser side calls from its own JavaScript.
    # (In a file: a shell would take their '$' for its own.)
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/app/web/sdl_library_funcs.json
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/platform/web/browser_store.js"
    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/app/web/page.js"
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/data/courses@/brisklane/courses"
    "SHELL:--preload-file ${font}@${font}")
  set_property(TARGET brisklane_page APPEND PROPERTY LINK_DEPENDS ${pre})
  file(GLOB courses CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/courses/*.course)
  set_property(TARGET brisklane_page APPEND PROPERTY LINK_DEPENDS ${courses})
  add_custom_command(TARGET brisklane_page POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/app/web/index.html ${out}/index.html)
endfunction()
