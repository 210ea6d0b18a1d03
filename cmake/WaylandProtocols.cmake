# The client side of Wayland protocols beyond the core one, made at build
# time by wayland-scanner from the protocol files wayland-protocols installs:
# a header to include and the C code of the interfaces, in the static
# library `target` (the scanner's C, built without the program's warnings).
#
#   velmo_wayland_protocols(target stable/xdg-shell/xdg-shell.xml ...)
#
# Each file is named by its path under wayland-protocols' folder; its header
# is "<name>-client-protocol.h" (name: the file's, without ".xml").

# The scanner writes C. (CMake takes a language only at the top of a file.)
enable_language(C)
pkg_check_modules(WAYLAND_SCANNER REQUIRED wayland-scanner)
pkg_get_variable(VELMO_WAYLAND_SCANNER wayland-scanner wayland_scanner)
pkg_check_modules(WAYLAND_PROTOCOLS REQUIRED wayland-protocols)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(VELMO_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT VELMO_WAYLAND_SCANNER OR NOT EXISTS "${VELMO_WAYLAND_SCANNER}")
  message(FATAL_ERROR "wayland-scanner is not installed (Debian: libwayland-bin)")
endif()

function(velmo_wayland_protocols target)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}_protocols")
  file(MAKE_DIRECTORY "${folder}")
  set(sources "")
  foreach(protocol IN LISTS ARGN)
    set(xml "${VELMO_WAYLAND_PROTOCOLS_DIR}/${protocol}")
    if(NOT EXISTS "${xml}")
      message(FATAL_ERROR "wayland-protocols has no ${protocol} (looked in ${VELMO_WAYLAND_PROTOCOLS_DIR})")
    endif()
    get_filename_component(name "${protocol}" NAME_WE)
    add_custom_command(
      OUTPUT "${folder}/${name}-client-protocol.h" "${folder}/${name}-protocol.c"
      COMMAND "${VELMO_WAYLAND_SCANNER}" client-header "${xml}" "${folder}/${name}-client-protocol.h"
      COMMAND "${VELMO_WAYLAND_SCANNER}" private-code "${xml}" "${folder}/${name}-protocol.c"
      DEPENDS "${xml}"
      COMMENT "Making the client code of the Wayland protocol ${name}"
      VERBATIM)
    list(APPEND sources "${folder}/${name}-client-protocol.h" "${folder}/${name}-protocol.c")
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${folder}")
  target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND_CLIENT)
endfunction()
