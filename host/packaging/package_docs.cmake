# The Debian package's documents, made from the tree's own:
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DVERSION=... -DMAINTAINER=... -P package_docs.cmake
# changelog.gz in Debian's format from CHANGELOG.md, copyright in Debian's
# machine-readable format from LICENSE, and the man page, each compressed as
# Debian wants (gzip -9n: no name, no time stamp).
file(MAKE_DIRECTORY "${OUTPUT_DIR}")

# One entry per released section ("## 1.0.0"); the newest carries the
# package's full version. All entries share the date of the build.
file(STRINGS "${SOURCE_DIR}/CHANGELOG.md" lines ENCODING UTF-8)
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(changelog "")
set(section "")
set(items "")
set(newest TRUE)
macro(flush_section)
  if(NOT section STREQUAL "" AND NOT section STREQUAL "Unreleased")
    set(entry_version "${section}")
    if(newest)
      set(entry_version "${VERSION}")
      set(newest FALSE)
    endif()
    if(items STREQUAL "")
      set(items "  * Nova versão.\n")
    endif()
    string(APPEND changelog "frota (${entry_version}) stable; urgency=medium\n\n${items}\n -- ${MAINTAINER}  ${date}\n\n")
  endif()
  set(items "")
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^## (.+)$")
    flush_section()
    string(STRIP "${CMAKE_MATCH_1}" section)
  elseif(NOT section STREQUAL "" AND line MATCHES "^- (.*)$")
    string(APPEND items "  * ${CMAKE_MATCH_1}\n")
  elseif(NOT section STREQUAL "" AND line MATCHES "^  +(.*)$")
    string(APPEND items "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
flush_section()
string(REPLACE "`" "" changelog "${changelog}")
file(WRITE "${OUTPUT_DIR}/changelog" "${changelog}")

file(READ "${SOURCE_DIR}/LICENSE" license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${license}")
set(holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]+\n\n" "" terms "${license}")
# Paragraphs of the licence text: each line indented, an empty line as " .".
string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REGEX REPLACE "\n$" "" terms "${terms}")
string(REGEX REPLACE "\n" "\n " terms "${terms}")
file(WRITE "${OUTPUT_DIR}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: frota\n"
  "Upstream-Contact: ${MAINTAINER}\n\n"
  "Files: *\n"
  "Copyright: ${holder}\n"
  "License: Expat\n\n"
  "License: Expat\n ${terms}\n")

configure_file("${SOURCE_DIR}/host/packaging/frota.1" "${OUTPUT_DIR}/frota.1" COPYONLY)
foreach(name IN ITEMS changelog frota.1)
  file(REMOVE "${OUTPUT_DIR}/${name}.gz")
  execute_process(COMMAND gzip -9nf "${OUTPUT_DIR}/${name}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${name} failed")
  endif()
endforeach()
