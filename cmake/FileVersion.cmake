# frota_add_file_version(TARGET DESCRIPTION)
#
# Gives TARGET a ".fileversion" section holding a version-information block:
# translation 0416/04E4 (Portuguese Brazil, Windows-1252), FileVersion
# PROJECT_VERSION, ProductName "Frota" and FileDescription DESCRIPTION.

set(FROTA_FILE_VERSION_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(frota_add_file_version target description)
  if(NOT TARGET frota_mkfileversion)
    # A host tool; it shares the block's builder with the run-time reader.
    add_executable(frota_mkfileversion
      "${FROTA_FILE_VERSION_DIR}/mkfileversion.cpp"
      "${PROJECT_SOURCE_DIR}/platform/version_info.cpp")
    target_include_directories(frota_mkfileversion PRIVATE "${PROJECT_SOURCE_DIR}")
    set_target_properties(frota_mkfileversion PROPERTIES
      OUTPUT_NAME mkfileversion
      RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tools"
      AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  endif()

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(kind app)
  else()
    set(kind dll)
  endif()

  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_fileversion.c")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND frota_mkfileversion "${output}" "${PROJECT_VERSION}" "Frota" "${description}" ${kind}
    DEPENDS frota_mkfileversion
    COMMENT "Version information for ${target} (${PROJECT_VERSION})"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
