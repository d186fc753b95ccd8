# The build's include check (cmake/Layers.cmake), run over a small tree of
# its own: a source of registry/db/ that may include registry/db/ and
# platform/, and a source of module/ that may include the tree shell/*. Each
# case is one include line, and whether the check lets it pass.
#   cmake -DLAYERS_SCRIPT=cmake/Layers.cmake -DWORK=DIR -P tests/include_check/cases.cmake

set(root "${WORK}/tree")
file(REMOVE_RECURSE "${root}")
foreach(header IN ITEMS platform/base.h registry/db/cursor.h registry/db/local.h registry/window/form.h
                        shell/chrome/band.h tests/support/fixture.h)
  file(WRITE "${root}/${header}" "#pragma once\n")
endforeach()
# A folder whose name a header could be mistaken for.
file(MAKE_DIRECTORY "${root}/QString")

# folder of the source | include line | PASS or FAIL
set(cases
  "registry/db|#include \"platform/base.h\"|PASS"
  "registry/db|#include \"registry/db/cursor.h\"|PASS"
  "registry/db|#include \"local.h\"|PASS"
  "registry/db|#include \"../../platform/base.h\"|PASS"
  "registry/db|#include <platform/base.h>|PASS"
  "registry/db|#include <QString>|PASS"
  "registry/db|#include \"frota/generated.h\"|PASS"
  "registry/db|#include \"registry/window/form.h\"|FAIL"
  "registry/db|  #  include \"registry/window/form.h\" // spaced|FAIL"
  "registry/db|#include \"../window/form.h\"|FAIL"
  "registry/db|#include \"./../../registry/window/form.h\"|FAIL"
  "registry/db|#include <registry/window/form.h>|FAIL"
  "registry/db|#include \"tests/support/fixture.h\"|FAIL"
  "registry/db|#include \"../../tests/support/fixture.h\"|FAIL"
  "module|#include \"shell/chrome/band.h\"|PASS"
  "module|#include <shell/chrome/band.h>|PASS"
  "module|#include \"../registry/db/cursor.h\"|FAIL")

set(failures "")
set(n 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 folder)
  list(GET fields 1 line)
  list(GET fields 2 expected)
  math(EXPR n "${n} + 1")
  if(folder STREQUAL "module")
    set(allowed "module|shell/*")
  else()
    set(allowed "registry/db|platform")
  endif()
  set(source "${root}/${folder}/case${n}.cpp")
  file(WRITE "${source}" "// case ${n}\n${line}\nint case${n}();\n")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DFILES=${source}" "-DALLOWED=${allowed}" "-DROOT=${root}"
            "-DSTAMP=${WORK}/case${n}.stamp" -P "${LAYERS_SCRIPT}"
    RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
  if(result EQUAL 0)
    set(got PASS)
  else()
    set(got FAIL)
    # The message names the source and the include as it is written.
    string(FIND "${errors}" "${source}: #include" at)
    if(at EQUAL -1 OR NOT errors MATCHES "An include runs outside its layer")
      string(APPEND failures "  ${folder}: ${line}: the message does not name it:\n${errors}\n")
    endif()
  endif()
  if(NOT got STREQUAL expected)
    string(APPEND failures "  ${folder}: ${line}: ${got}, expected ${expected}\n${errors}\n")
  endif()
  file(REMOVE "${source}")
endforeach()

if(failures)
  message(FATAL_ERROR "The include check went wrong:\n${failures}")
endif()
message(STATUS "The include check passed every case")
