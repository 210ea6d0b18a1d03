# The frame check (src/pictures/check_frames.cpp) for a cross build: compiled with
# the build machine's C++ compiler (VELMO_HOST_CXX), since the build runs it.
# It needs nothing beyond the standard library and pictures/frame_size.h.
set(VELMO_HOST_CXX c++ CACHE STRING "The build machine's C++ compiler, for the frame check")

# Sets `out_var` to the path of the host check, made by the build when needed.
function(velmo_host_frame_check out_var)
  set(tool "${PROJECT_BINARY_DIR}/host/velmo_check_frames")
  set(flags -std=c++20 -O2 -Wall -Wextra -Wpedantic)
  if(VELMO_WERROR)
    list(APPEND flags -Werror)
  endif()
  add_custom_command(OUTPUT "${tool}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/host"
    COMMAND ${VELMO_HOST_CXX} ${flags} -I "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/src/pictures/check_frames.cpp" -o "${tool}"
    DEPENDS "${PROJECT_SOURCE_DIR}/src/pictures/check_frames.cpp" "${PROJECT_SOURCE_DIR}/src/pictures/frame_size.h"
    COMMENT "Building the frame check for the build machine"
    VERBATIM)
  set(${out_var} "${tool}" PARENT_SCOPE)
endfunction()
