# Embeds db/schema.sql into a generated header, so the binaries carry the
# schema and need no source tree. Run as a script (-P) it writes the header.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${SCHEMA_IN}" _schema)
  # Split into chunks so no single literal grows past what compilers accept.
  string(LENGTH "${_schema}" _length)
  set(_body "")
  set(_offset 0)
  while(_offset LESS _length)
    string(SUBSTRING "${_schema}" ${_offset} 4000 _chunk)
    string(APPEND _body "R\"frota_schema(${_chunk})frota_schema\"\n")
    math(EXPR _offset "${_offset} + 4000")
  endwhile()
  if(_body STREQUAL "")
    set(_body "\"\"")
  endif()
  file(WRITE "${SCHEMA_OUT}"
    "// Generated from db/schema.sql by cmake/EmbedSchema.cmake; do not edit.\n"
    "#pragma once\n\n"
    "inline constexpr const char kSchemaSql[] =\n${_body};\n")
  return()
endif()

set(FROTA_SCHEMA_HEADER "${CMAKE_CURRENT_BINARY_DIR}/generated/frota/schema_sql.h")
add_custom_command(
  OUTPUT "${FROTA_SCHEMA_HEADER}"
  COMMAND "${CMAKE_COMMAND}" -DSCHEMA_IN=${CMAKE_CURRENT_SOURCE_DIR}/db/schema.sql
          -DSCHEMA_OUT=${FROTA_SCHEMA_HEADER} -P "${CMAKE_CURRENT_LIST_FILE}"
  DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/db/schema.sql" "${CMAKE_CURRENT_LIST_FILE}"
  COMMENT "Embedding db/schema.sql"
  VERBATIM)
target_sources(frota_fleet PRIVATE "${FROTA_SCHEMA_HEADER}")
