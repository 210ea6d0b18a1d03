# Embeds the window icons (assets/icons/window/velmo-<N>.rgba: N x N pixels, R, G, B,
# A bytes row by row) into a library target, smallest first.
#
# Pulled in like the frames (cmake/EmbedFiles.cmake).

include(${CMAKE_CURRENT_LIST_DIR}/EmbedFiles.cmake)

function(velmo_embed_icons target icons_dir)
  file(GLOB icon_files CONFIGURE_DEPENDS "${icons_dir}/velmo-*.rgba")
  set(sizes "")
  foreach(file IN LISTS icon_files)
    get_filename_component(name "${file}" NAME_WE)
    string(REGEX REPLACE "^velmo-([0-9]+)$" "\\1" size "${name}")
    if(NOT size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${file}: window icons are named velmo-<size>.rgba")
    endif()
    file(SIZE "${file}" bytes)
    math(EXPR expected "${size} * ${size} * 4")
    if(NOT bytes EQUAL expected)
      message(FATAL_ERROR "${file}: ${bytes} bytes, a ${size} x ${size} RGBA icon has ${expected}")
    endif()
    list(APPEND sizes ${size})
  endforeach()
  if(NOT sizes)
    message(FATAL_ERROR "${icons_dir} holds no window icon (velmo-<size>.rgba)")
  endif()
  list(SORT sizes COMPARE NATURAL)

  list(TRANSFORM sizes PREPEND "${icons_dir}/velmo-" OUTPUT_VARIABLE files)
  list(TRANSFORM files APPEND ".rgba")
  velmo_embed_files(${target}
    SOURCE embedded_icons.cpp HEADER viewer/common/embedded_icons.h WHAT "the window icons"
    SYMBOL velmo_icon SECTION velmo_icons
    FUNCTION EmbeddedIcons ELEMENT EmbeddedIcon ARRAY icons ENTRY "EmbeddedIcon{@label@, @bytes@}"
    LABELS ${sizes} FILES ${files})
endfunction()
