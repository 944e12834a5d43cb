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
# Features, and one Start-menu entry. The entry starts the program with --desktop: it then keeps its
# settings and game database in a "Tolvik Builder" folder in the user's own Documents, made when
# missing (as it does when started in its installed folder), since Program Files is not writable
# for a user and a shared folder would give every user one list. The uninstaller removes the
# program and the entry, never that folder, which holds the user's files.
set(CPACK_NSIS_PACKAGE_NAME "Tolvik Builder")
set(CPACK_NSIS_DISPLAY_NAME "Tolvik Builder")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON ${TOLVIK_ICON_DIR}/128.ico)
set(CPACK_NSIS_MUI_UNIICON ${TOLVIK_ICON_DIR}/128.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME "tolvik-builder.exe")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
# A new version is installed over the old one, file by file: the same files, so nothing is left of
# the old. (Running the old uninstaller first would end a silent install that finds the program
# running in a message box nobody can answer.)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL OFF)
# A 64-bit installer for a 64-bit program: it sees the real Program Files and registry, and runs
# where only 64-bit programs do.
set(CPACK_NSIS_DEFINES [=[Target amd64-unicode
  !define MUI_FINISHPAGE_RUN_TEXT 'Start Tolvik Builder'
  !define MUI_FINISHPAGE_RUN_PARAMETERS '--desktop']=])
set(CPACK_NSIS_MUI_FINISHPAGE_RUN "tolvik-builder.exe")
# A running program holds this mutex: its files cannot be replaced or removed while it runs, so
# the installer and the uninstaller ask for it to be closed (a silent run gives up instead). CPack
# writes these values into a file of its own without escaping them: no double quotes in them.
set(tolvik_running_check [=[
  tolvik_running_check:
  System::Call `kernel32::OpenMutexW(i 0x00100000, i 0, w 'Global\\tolvik-builder-running') p .r9`
  StrCmp $9 0 tolvik_not_running
  System::Call 'kernel32::CloseHandle(p r9)'
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION 'Tolvik Builder is running. Close it, then choose Retry.' /SD IDCANCEL IDRETRY tolvik_running_check
  SetErrorLevel 2
  Quit
  tolvik_not_running:
]=])
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "${tolvik_running_check}")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "${tolvik_running_check}")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# CPack reads these again from its own configuration file: each backslash is written twice.
set(CPACK_NSIS_CREATE_ICONS_EXTRA [=[
  CreateShortCut '$SMPROGRAMS\\$STARTMENU_FOLDER\\Tolvik Builder.lnk' '$INSTDIR\\tolvik-builder.exe' '--desktop'
]=])
# The vendor's key is left empty once the product's own is gone.
set(CPACK_NSIS_DELETE_ICONS_EXTRA [=[
  Delete '$SMPROGRAMS\\$MUI_TEMP\\Tolvik Builder.lnk'
  DeleteRegKey /ifempty SHCTX 'Software\\Tolvik Builder maintainers'
]=])

include(CPack)
