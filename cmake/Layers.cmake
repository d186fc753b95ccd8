# One static library per layer folder. Each may include only its own folder
# and the folders it names in ALLOWS; the build checks every source before it
# compiles, so an include that runs back up a layer fails the build.
#
#   frota_layer(TARGET FOLDER [LINKS target...] [ALLOWS folder | tree/* ...])
if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: every include of FILES that names a file of the project under
  # ROOT must name one of a folder in ALLOWED ("registry/db"), or of a folder
  # tree ("shell/*"). A quoted include is looked up beside its file first and
  # then from ROOT, an angle-bracket one from ROOT, as the compiler does, so a
  # "../" path or <layer/name.h> is checked like "layer/name.h". Includes that
  # name no file of the project (Qt's, the system's, generated ones) pass.
  string(REPLACE "|" ";" _files "${FILES}")
  string(REPLACE "|" ";" _allowed "${ALLOWED}")
  set(_faults "")
  foreach(_file IN LISTS _files)
    file(STRINGS "${_file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    get_filename_component(_beside "${_file}" DIRECTORY)
    foreach(_line IN LISTS _includes)
      if(NOT _line MATCHES "^[ \t]*#[ \t]*include[ \t]*(<([^>]+)>|\"([^\"]+)\")")
        continue()
      endif()
      set(_spelled "${CMAKE_MATCH_1}")
      set(_header "${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
      set(_candidates "${ROOT}/${_header}")
      if(CMAKE_MATCH_3)
        list(PREPEND _candidates "${_beside}/${_header}")
      endif()
      set(_found "")
      foreach(_candidate IN LISTS _candidates)
        cmake_path(NORMAL_PATH _candidate)
        if(EXISTS "${_candidate}" AND NOT IS_DIRECTORY "${_candidate}")
          set(_found "${_candidate}")
          break()
        endif()
      endforeach()
      if(NOT _found)
        continue()
      endif()
      cmake_path(IS_PREFIX ROOT "${_found}" NORMALIZE _inside)
      cmake_path(RELATIVE_PATH _found BASE_DIRECTORY "${ROOT}" OUTPUT_VARIABLE _relative)
      get_filename_component(_dir "${_relative}" DIRECTORY)
      set(_ok FALSE)
      if(NOT _inside)
        set(_ok TRUE) # a file outside the project, reached by "../"s
      endif()
      foreach(_folder IN LISTS _allowed)
        if(_folder MATCHES "^(.*)/\\*$")
          set(_tree "${CMAKE_MATCH_1}")
          if(_dir STREQUAL _tree OR _dir MATCHES "^${_tree}/")
            set(_ok TRUE)
          endif()
        elseif(_dir STREQUAL _folder)
          set(_ok TRUE)
        endif()
      endforeach()
      if(NOT _ok)
        if(_spelled STREQUAL "\"${_relative}\"")
          string(APPEND _faults "  ${_file}: #include ${_spelled}\n")
        else()
          string(APPEND _faults "  ${_file}: #include ${_spelled} (${_relative})\n")
        endif()
      endif()
    endforeach()
  endforeach()
  if(_faults)
    message(FATAL_ERROR "An include runs outside its layer:\n${_faults}")
  endif()
  file(WRITE "${STAMP}" "")
  return()
endif()

set(FROTA_LAYERS_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

# Checks every project include of SOURCES before TARGET compiles.
function(frota_check_includes target folder)
  cmake_parse_arguments(PARSE_ARGV 2 CHECK "" "" "SOURCES;ALLOWS")
  set(_stamp "${CMAKE_CURRENT_BINARY_DIR}/layers/${target}.checked")
  list(JOIN CHECK_SOURCES "|" _files)
  list(JOIN CHECK_ALLOWS "|" _allowed)
  add_custom_command(
    OUTPUT "${_stamp}"
    COMMAND "${CMAKE_COMMAND}" "-DFILES=${_files}" "-DALLOWED=${folder}|${_allowed}"
            "-DROOT=${PROJECT_SOURCE_DIR}" "-DSTAMP=${_stamp}" -P "${FROTA_LAYERS_SCRIPT}"
    DEPENDS ${CHECK_SOURCES} "${FROTA_LAYERS_SCRIPT}"
    COMMENT "Checking the includes of ${folder}/"
    VERBATIM)
  target_sources(${target} PRIVATE "${_stamp}")
endfunction()

function(frota_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 LAYER "" "" "LINKS;ALLOWS")
  file(GLOB _sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/${folder}/*.cpp"
    "${PROJECT_SOURCE_DIR}/${folder}/*.c"
    "${PROJECT_SOURCE_DIR}/${folder}/*.h")
  # The plug-in's entry points belong to the shared library alone.
  list(FILTER _sources EXCLUDE REGEX "/module/exports\\.cpp$")
  add_library(${target} STATIC ${_sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PUBLIC ${LAYER_LINKS})
  frota_check_includes(${target} ${folder} SOURCES ${_sources} ALLOWS ${LAYER_ALLOWS})
endfunction()
