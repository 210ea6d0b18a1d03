# Keeps the layers apart: app -> viewer -> window rules, pictures, process ->
# playback, as the table VELMO_LAYERS below says.
#
# Each layer library sees through its include root only its own folder (and,
# through what it links, the folders of the layers beneath it), so
# `#include "viewer/x11/..."` in src/playback/ does not compile. A check that runs
# before each such library builds names any source that reaches for a folder
# or toolkit above its layer, whatever path it takes to get there.

# Gives `target` an include root holding just `folder` of `base` in the
# source tree, as a link in the build tree: sources include "folder/name.h".
function(velmo_include_root target base folder)
  set(root "${PROJECT_BINARY_DIR}/layers/${target}")
  set(link "${root}/${folder}")
  set(source "${PROJECT_SOURCE_DIR}/${base}/${folder}")
  get_filename_component(parent "${link}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  if(NOT IS_SYMLINK "${link}")
    file(CREATE_LINK "${source}" "${link}" SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC "${root}")
endfunction()

# The same for a layer of src/: "viewer/x11/name.h" and the like.
function(velmo_layer_include_root target folder)
  velmo_include_root(${target} src ${folder})
endfunction()

# The layers, bottom up: each a folder of src/, the folders beneath it that
# it may include, and the systems' or toolkits' headers it may use. Every
# layer's guard is made from this one table, so a new folder or toolkit is
# forbidden everywhere it is not named.
#   folder | folders it may include | toolkits it may use ("*": all)
set(VELMO_LAYERS
  "playback||"
  "pictures|playback|windows"
  "window_rules|playback|"
  "process||windows"
  "viewer/common|playback pictures window_rules process|windows"
  "viewer/x11|playback pictures window_rules process viewer/common|x11"
  "viewer/wayland|playback pictures window_rules process viewer/common|wayland"
  "viewer/win32|playback pictures window_rules process viewer/common|windows"
  "viewer/browser|playback pictures window_rules|"
  "app|*|*")
# How each toolkit's includes begin.
set(VELMO_TOOLKIT_x11 "X11/|xcb/")
set(VELMO_TOOLKIT_wayland "wayland|libdecor|xkbcommon/")
set(VELMO_TOOLKIT_windows "windows\\.h")
set(VELMO_TOOLKIT_web "emscripten")
set(VELMO_TOOLKITS x11 wayland windows web)
# The test kit, the tests and the benchmarks sit above every layer.
set(VELMO_ABOVE_ALL_LAYERS kit tests bench)

# Sets `out_var` to the regular expression of the includes src/`folder` may
# not use, read from VELMO_LAYERS.
function(velmo_layer_forbidden out_var folder)
  set(found FALSE)
  set(all_folders "")
  foreach(row IN LISTS VELMO_LAYERS)
    string(REPLACE "|" ";" fields "${row}|")
    list(GET fields 0 name)
    list(APPEND all_folders "${name}")
    if(name STREQUAL folder)
      set(found TRUE)
      list(GET fields 1 below)
      list(GET fields 2 toolkits)
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "src/${folder}/ is no layer of cmake/Layers.cmake's VELMO_LAYERS")
  endif()
  string(REPLACE " " ";" below "${below}")
  string(REPLACE " " ";" toolkits "${toolkits}")
  set(folders ${VELMO_ABOVE_ALL_LAYERS})
  if(NOT below STREQUAL "*")
    foreach(other IN LISTS all_folders)
      if(NOT other STREQUAL folder AND NOT other IN_LIST below)
        list(APPEND folders "${other}")
      endif()
    endforeach()
  endif()
  list(JOIN folders "|" folder_pattern)
  set(pattern "^(${folder_pattern})/")
  if(NOT toolkits STREQUAL "*")
    set(headers "")
    foreach(toolkit IN LISTS VELMO_TOOLKITS)
      if(NOT toolkit IN_LIST toolkits)
        list(APPEND headers "${VELMO_TOOLKIT_${toolkit}}")
      endif()
    endforeach()
    list(JOIN headers "|" header_pattern)
    string(APPEND pattern "|^(${header_pattern})")
  endif()
  set(${out_var} "${pattern}" PARENT_SCOPE)
endfunction()

# Fails the build of `target` when a file of src/`folder` includes a folder
# or toolkit the layer table does not let it use. A further argument names
# files of the folder to leave unchecked (a regular expression).
function(velmo_layer_guard target folder)
  set(skip "${ARGV2}")
  velmo_layer_forbidden(forbidden "${folder}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/src/${folder}/*.h" "${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_layer_check.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" "-DROOT=${PROJECT_SOURCE_DIR}" "-DFOLDER=src/${folder}"
            "-DFORBIDDEN=${forbidden}" "-DSKIP=${skip}" -P "${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${sources} "${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake"
    COMMENT "Checking that src/${folder}/ includes nothing from above its layer"
    VERBATIM)
  add_custom_target(${target}_layer_check DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_layer_check)
endfunction()
