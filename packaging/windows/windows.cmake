# Windows: the program folder (the two static executables, the README and the licence), and the
# packages CPack makes of it: tolvik-builder-VERSION-windows-x86_64.zip, and an installer made with
# NSIS (makensis runs on Linux too) that adds a Start-menu entry and an uninstaller.
install(TARGETS tolvik-builder tolvik-cli RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_PACKAGE_NAME tolvik-builder)
set(CPACK_PACKAGE_VENDOR "Tolvik Builder maintainers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tolvik Builder: game compilations for a DS emulator of SNES games")
set(CPACK_PACKAGE_FILE_NAME "tolvik-builder-${PROJECT_VERSION}-windows-x86_64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Tolvik Builder")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Tolvik Builder")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_SOURCE_GENERATOR "")

# The installer: 64-bit Program Files, the program's own icon, an entry under Programs and
# Features, and one Start-menu entry. The entry starts the program in the user's own "Tolvik
# Builder" folder under Documents: the program keeps its settings and game database in the folder
# it starts in, and Program Files is not writable for a user. The uninstaller removes the program
# and the entry, never that folder, which holds the user's files.
set(CPACK_NSIS_PACKAGE_NAME "Tolvik Builder")
set(CPACK_NSIS_DISPLAY_NAME "Tolvik Builder")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON ${TOLVIK_ICON_DIR}/128.ico)
set(CPACK_NSIS_MUI_UNIICON ${TOLVIK_ICON_DIR}/128.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME "tolvik-builder.exe")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer for a 64-bit program: it sees the real Program Files and registry, and runs
# where only 64-bit programs do.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# CPack reads these again from its own configuration file: each backslash is written twice.
set(CPACK_NSIS_CREATE_ICONS_EXTRA [=[
  CreateDirectory '$DOCUMENTS\\Tolvik Builder'
  SetOutPath '$DOCUMENTS\\Tolvik Builder'
  CreateShortCut '$SMPROGRAMS\\$STARTMENU_FOLDER\\Tolvik Builder.lnk' '$INSTDIR\\tolvik-builder.exe'
  SetOutPath '$INSTDIR'
]=])
set(CPACK_NSIS_DELETE_ICONS_EXTRA [=[
  Delete '$SMPROGRAMS\\$MUI_TEMP\\Tolvik Builder.lnk'
]=])

include(CPack)
