# Embeds the frame pictures of a folder into a library target, in name order
# (cmake/EmbedFiles.cmake: .incbin into a read-only section).

include(${CMAKE_CURRENT_LIST_DIR}/EmbedFiles.cmake)

set(VELMO_FRAME_COUNT 24)

function(velmo_embed_frames target frames_dir checker)
  file(GLOB frame_files CONFIGURE_DEPENDS "${frames_dir}/*.jpg")
  list(SORT frame_files)
  list(LENGTH frame_files count)
  if(NOT count EQUAL VELMO_FRAME_COUNT)
    message(FATAL_ERROR
      "${frames_dir} must hold exactly ${VELMO_FRAME_COUNT} frame pictures (*.jpg), "
      "named in frame order; it holds ${count}.")
  endif()

  set(labels "")
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    list(APPEND labels ${index})
  endforeach()
  velmo_embed_files(${target}
    SOURCE embedded_frames.cpp HEADER pictures/embedded_frames.h WHAT "the frame pictures"
    SYMBOL velmo_frame SECTION velmo_frames
    FUNCTION EmbeddedFrames ELEMENT "std::span<const std::uint8_t>" ARRAY frames ENTRY "@bytes@"
    LABELS ${labels} FILES ${frame_files})

  # Every build checks the pictures it embeds, and names the first bad one.
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/frames_checked.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${checker} ${frame_files}
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS ${checker} ${frame_files}
    COMMENT "Checking the ${VELMO_FRAME_COUNT} frame pictures"
    VERBATIM)
  add_custom_target(${target}_checked DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_checked)
endfunction()
