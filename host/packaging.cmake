# Debian package: `cpack -G DEB` in the build folder.
set(CPACK_PACKAGE_NAME "frota")
set(CPACK_PACKAGE_VENDOR "Frota")
# A project address: Debian refuses a maintainer on localhost.
set(FROTA_MAINTAINER "Equipe Frota <equipe@frota.dev>" CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT "${FROTA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Cadastro de veículos de uma frota")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "amd64")
execute_process(COMMAND dpkg --print-architecture
  OUTPUT_VARIABLE _frota_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _frota_arch_rc)
if(_frota_arch_rc EQUAL 0 AND NOT _frota_arch STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${_frota_arch}")
endif()
# Runtime packages only: the module opens local databases with the embedded
# engine; qt6-translations-l10n puts Qt's own dialogs in Portuguese.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libc6, libstdc++6, libqt6widgets6, libqt6gui6, libqt6core6, qt6-translations-l10n, libfbclient2, firebird3.0-server-core, libjpeg62-turbo, zlib1g")
# Liberation Sans has the metrics of Arial, the font the window is laid out in.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
set(CPACK_STRIP_FILES ON)
# Lines of at most 80 characters, as Debian wants them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Aplicação que abre o módulo de veículos: placas, documentos, motoristas\n e fotos, guardados num banco de dados Firebird.")

# The copyright, the changelog and the man page, made from LICENSE,
# CHANGELOG.md and host/packaging/frota.1.
set(_frota_docs "${CMAKE_BINARY_DIR}/package-docs")
add_custom_command(
  OUTPUT "${_frota_docs}/changelog.gz" "${_frota_docs}/copyright" "${_frota_docs}/frota.1.gz"
  COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DOUTPUT_DIR=${_frota_docs}"
          "-DVERSION=${PROJECT_VERSION}" "-DMAINTAINER=${FROTA_MAINTAINER}"
          -P "${CMAKE_CURRENT_SOURCE_DIR}/packaging/package_docs.cmake"
  DEPENDS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_SOURCE_DIR}/LICENSE"
          "${CMAKE_CURRENT_SOURCE_DIR}/packaging/frota.1" "${CMAKE_CURRENT_SOURCE_DIR}/packaging/package_docs.cmake"
  COMMENT "Package documents" VERBATIM)
add_custom_target(frota_package_docs ALL
  DEPENDS "${_frota_docs}/changelog.gz" "${_frota_docs}/copyright" "${_frota_docs}/frota.1.gz")
install(FILES "${_frota_docs}/changelog.gz" "${_frota_docs}/copyright" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/frota)
install(FILES "${_frota_docs}/frota.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(CPACK_GENERATOR "DEB")
include(CPack)
