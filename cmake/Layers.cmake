# Keeps the layers apart: app -> viewer -> frontend and playback.
#
# Each layer library sees through its include root only its own folder (and,
# through what it links, the folders of the layers beneath it), so
# `#include "viewer/..."` in playback/ does not compile. A check that runs
# before each such library builds names any source that reaches for a folder
# or toolkit above its layer, whatever path it takes to get there.

# Gives `target` an include root holding just `folder` of the source tree,
# as a link in the build tree: sources keep including "folder/name.h".
function(velmo_layer_include_root target folder)
  set(root "${PROJECT_BINARY_DIR}/layers/${target}")
  file(MAKE_DIRECTORY "${root}")
  if(NOT IS_SYMLINK "${root}/${folder}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC "${root}")
endfunction()

# Fails the build of `target` when a file of `folder` includes a path that
# matches `forbidden` (a regular expression over the included name).
function(velmo_layer_guard target folder forbidden)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/${folder}/*.h" "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}_layer_check.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" "-DROOT=${PROJECT_SOURCE_DIR}" "-DFOLDER=${folder}"
            "-DFORBIDDEN=${forbidden}" -P "${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake"
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${sources} "${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake"
    COMMENT "Checking that ${folder}/ includes nothing from above its layer"
    VERBATIM)
  add_custom_target(${target}_layer_check DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_layer_check)
endfunction()
