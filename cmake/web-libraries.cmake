# The libraries of the web build, from KAVRIN_WEB_DEPS (scripts/web-deps.sh builds them from
# Debian's sources and prints the folder), under the names the rest of the build links.
set(KAVRIN_WEB_DEPS "" CACHE PATH "The folder scripts/web-deps.sh printed")
if(NOT IS_DIRECTORY "${KAVRIN_WEB_DEPS}/lib")
  message(FATAL_ERROR "KAVRIN_WEB_DEPS must name the folder scripts/web-deps.sh printed")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH "${KAVRIN_WEB_DEPS}")
set(ZLIB_ROOT "${KAVRIN_WEB_DEPS}")
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(GIF REQUIRED)

function(kavrin_web_library name)
  add_library(${name} INTERFACE IMPORTED)
  set(files)
  foreach(library IN LISTS ARGN)
    list(APPEND files "${KAVRIN_WEB_DEPS}/lib/lib${library}.a")
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${KAVRIN_WEB_DEPS}/include"
    INTERFACE_LINK_LIBRARIES "${files}")
endfunction()
# SDL2_ttf before FreeType before zlib: each after the ones that call it.
kavrin_web_library(PkgConfig::SDL2 SDL2_ttf freetype SDL2)
target_include_directories(PkgConfig::SDL2 INTERFACE "${KAVRIN_WEB_DEPS}/include/SDL2")
kavrin_web_library(PkgConfig::WEBP webpmux webpdemux webp)
kavrin_web_library(PkgConfig::DEFLATE deflate)
kavrin_web_library(nlohmann_json::nlohmann_json)
add_library(Threads::Threads INTERFACE IMPORTED)
set(KAVRIN_DESKTOP_LIBRARIES)

# The program as a page's script and WebAssembly: started by the page (page.js) once the
# font, the stored list and any replay's files are in its file system; memory grows as
# sheets need it, up to WebAssembly's 4 GB.
function(kavrin_web_program target)
  target_link_options(${target} PRIVATE -sENVIRONMENT=web,worker -sINVOKE_RUN=0 -sFORCE_FILESYSTEM=1
    -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB
    "-sEXPORTED_RUNTIME_METHODS=['callMain','FS','UTF8ToString','ccall']"
    "-sEXPORTED_FUNCTIONS=['_main','_kavrinDropFile','_kavrinFocusLost','_kavrinState','_kavrinTakesName','_kavrinImageExtensions','_kavrinPlayedSheet','_kavrinExportPlayed','_kavrinTakeList','_kavrinAddSavedEntry','_kavrinOpenReplacement','_kavrinLanguageFor','_kavrinReplayLine','_kavrinListFileName','_kavrinExports']")
endfunction()
