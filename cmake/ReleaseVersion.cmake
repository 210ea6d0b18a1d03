# The version and its day live in one place, the newest entry of
# debian/changelog, where each release is described; the program, the
# package, the manual page, the AppStream data, velmo.exe's version
# resource and ./release all take them from there. Sets VELMO_VERSION
# (e.g. 1.0.0) and VELMO_RELEASE_DATE (YYYY-MM-DD, the entry's UTC day).
# Included before project(), which takes the version.
set(changelog "${CMAKE_CURRENT_LIST_DIR}/../debian/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${changelog}")
file(READ "${changelog}" text)
# ./package adds the Debian release it builds for ("1.0.0~deb12u1"): the
# program's version is the part before it.
if(NOT text MATCHES "^velmo \\(([0-9]+\\.[0-9]+\\.[0-9]+)(~[^)]*)?\\)")
  message(FATAL_ERROR "${changelog}: the first line must be 'velmo (MAJOR.MINOR.PATCH) ...'")
endif()
set(VELMO_VERSION "${CMAKE_MATCH_1}")
# The entry's trailer line: " -- Name <mail>  Sun, 13 Dec 2026 04:00:00 +0000".
if(NOT text MATCHES "\n -- [^\n]*  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) [0-9:]+ \\+0000\n")
  message(FATAL_ERROR "${changelog}: the newest entry needs a trailer line with its date in UTC (+0000)")
endif()
set(day "${CMAKE_MATCH_1}")
set(year "${CMAKE_MATCH_3}")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${CMAKE_MATCH_2}" month)
if(month LESS 0)
  message(FATAL_ERROR "${changelog}: no month ${CMAKE_MATCH_2}")
endif()
math(EXPR month "${month} + 1")
if(month LESS 10)
  set(month "0${month}")
endif()
if(day LESS 10)
  set(day "0${day}")
endif()
set(VELMO_RELEASE_DATE "${year}-${month}-${day}")
unset(text)
unset(changelog)
unset(day)
unset(months)
unset(month)
unset(year)
