# Keeps the layers apart: app -> viewer -> frontend and playback.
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

# Fails the build of `target` when a file of src/`folder` includes a path
# that matches `forbidden` (a regular expression over the included name).
# A further argument names files of the folder to leave unchecked.
function(velmo_layer_guard target folder forbidden)
  set(skip "${ARGV3}")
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
