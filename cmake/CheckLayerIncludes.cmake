# Run by the build (see Layers.cmake): fails naming each include under
# ROOT/FOLDER whose name matches FORBIDDEN or climbs out with "..", and each
# include through a macro, which cannot be checked. Files named in SKIP (a
# regular expression over their path) are left out.
file(GLOB_RECURSE sources "${ROOT}/${FOLDER}/*.h" "${ROOT}/${FOLDER}/*.cpp")
if(SKIP)
  list(FILTER sources EXCLUDE REGEX "${SKIP}")
endif()
set(found "")
foreach(source IN LISTS sources)
  file(RELATIVE_PATH shown "${ROOT}" "${source}")
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"]")
      string(APPEND found "\n  ${shown}: ${line}")
      continue()
    endif()
    set(name "${CMAKE_MATCH_1}")
    if(name MATCHES "${FORBIDDEN}" OR name MATCHES "(^|/)\\.\\./")
      string(APPEND found "\n  ${shown}: ${name}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "${FOLDER}/ must stay free of the layers above it and of window "
                      "toolkits; these includes reach out of it:${found}")
endif()
