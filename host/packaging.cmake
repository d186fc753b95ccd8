# Debian package: `cpack -G DEB` in the build folder.
set(CPACK_PACKAGE_NAME "frota")
set(CPACK_PACKAGE_VENDOR "Frota")
set(CPACK_PACKAGE_CONTACT "Frota <frota@localhost>")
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
  "libc6, libstdc++6, libqt6widgets6, libqt6gui6, libqt6core6, qt6-translations-l10n, libfbclient2, firebird3.0-server-core, libjpeg62-turbo, libxlsxwriter4")
# Liberation Sans has the metrics of Arial, the font the window is laid out in.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Aplicação que abre o módulo de veículos: placas, documentos, motoristas e fotos, guardados num banco de dados Firebird.")
set(CPACK_GENERATOR "DEB")
include(CPack)
