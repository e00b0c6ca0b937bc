# The Windows packages `cpack` makes in this build: an NSIS installer
# (per-machine into Program Files, a Start menu entry, an uninstaller
# registered with the system; `/S` installs and uninstalls silently) and a
# portable zip. Both hold the program, its picture and the licence in one
# folder (the program reads fan3.jpg beside itself); an installed program
# records into the user's Videos folder, an unpacked one beside itself.
install(TARGETS texture-demo DESTINATION .)
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/fan3.jpg DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_PACKAGE_NAME texture-demo)
set(CPACK_PACKAGE_VENDOR "The texture demo's developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "OpenGL demonstration: a textured cube that can record itself")
# A 32-bit build makes win32 packages, a 64-bit one win64 packages: a 64-bit
# installer writes the system's own registry view and runs where only
# 64-bit programs do; a 32-bit one writes the 32-bit view, as on a 32-bit
# system.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(TEXTURE_DEMO_BITS 32)
  set(nsis_target x86-unicode)
else()
  set(TEXTURE_DEMO_BITS 64)
  set(nsis_target amd64-unicode)
endif()
set(TEXTURE_DEMO_PACKAGE_FILE_NAME texture-demo-${PROJECT_VERSION}-win${TEXTURE_DEMO_BITS})
set(CPACK_PACKAGE_FILE_NAME ${TEXTURE_DEMO_PACKAGE_FILE_NAME})
set(CPACK_GENERATOR NSIS ZIP)
# Values reach the installer script as written here.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The same bytes from every build: the changelog's date for every time, and
# modes whatever the builder's umask (the zip keeps them).
include(${CMAKE_CURRENT_LIST_DIR}/SourceDate.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/SourceDateAtPack.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/NormalizeModes.cmake)

set(display_name "TTexture demo")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${display_name})
# The uninstall entry's key; one version replaces another (the old one is
# uninstalled first).
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY texture-demo)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES${TEXTURE_DEMO_BITS}")
set(CPACK_NSIS_PACKAGE_NAME ${display_name})
set(CPACK_NSIS_DISPLAY_NAME ${display_name})
set(CPACK_PACKAGE_EXECUTABLES texture-demo ${display_name})
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME texture-demo.exe)
set(CPACK_NSIS_MUI_ICON ${CMAKE_BINARY_DIR}/icons/texture-demo.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_BINARY_DIR}/icons/texture-demo.ico)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# Pictures of the program's own (tools/win32/make_installer_pictures.cpp)
# where NSIS would show its defaults.
set(CPACK_NSIS_MUI_WELCOMEFINISHPAGE_BITMAP ${CMAKE_BINARY_DIR}/icons/installer-side.bmp)
set(CPACK_NSIS_MUI_UNWELCOMEFINISHPAGE_BITMAP ${CMAKE_BINARY_DIR}/icons/installer-side.bmp)
set(CPACK_NSIS_MUI_HEADERIMAGE ${CMAKE_BINARY_DIR}/icons/installer-header.bmp)
# The finish page offers to start the program.
set(CPACK_NSIS_MUI_FINISHPAGE_RUN texture-demo.exe)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(NSIS_TARGET ${nsis_target})
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/makensis.in ${CMAKE_BINARY_DIR}/makensis @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_NSIS_EXECUTABLE ${CMAKE_BINARY_DIR}/makensis)

# The welcome page says what README.md's Windows section says: what the
# program does, where recordings go, how to uninstall it.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/windows/welcome.txt welcome)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/windows/welcome.txt)
# The paragraphs are joined with InstallOptions' own escapes: the page's
# text goes through an INI file, where a real line break would end it.
list(JOIN welcome "\\r\\n\\r\\n" welcome)
# The installer, of the program's own bitness (its target set by
# windows/makensis.in), keeps no file times, which would differ from build to
# build (installed files get the install's).
set(CPACK_NSIS_DEFINES "
  ; The line at the bottom of each page names the program, where NSIS would
  ; name itself. (Set here: CPack's own setting trims it, which makensis
  ; refuses on Linux.)
  BrandingText \"${display_name} ${PROJECT_VERSION}\"
  UninstallCaption \"${display_name} Uninstall\"
  Function un.ShowTitle  ; each uninstaller page's (windows/makensis.in)
    SendMessage $HWNDPARENT \${WM_SETTEXT} 0 \"STR:${display_name} Uninstall\"
  FunctionEnd
  SetDateSave off
  !include FileFunc.nsh
  !define MUI_WELCOMEPAGE_TEXT \"${welcome}\"
  !ifdef UNINSTALLER_COPY  ; the first of makensis' two runs (windows/makensis.in)
    !uninstfinalize 'cp \"%1\" \"\${UNINSTALLER_COPY}\"'
  !endif
  !define MUI_UNCONFIRMPAGE_TEXT_TOP \"TTexture demo is removed from your computer. Your recordings stay.\"
  ; CPack's uninstaller removes its key under the vendor's; the vendor's,
  ; then empty, goes too.
  Function un.onUninstSuccess
    DeleteRegKey /ifempty SHCTX \"Software\\${CPACK_PACKAGE_VENDOR}\"
  FunctionEnd")
# "Apps & features" shows the installed size; the rest of the entry
# (name, version, publisher, icon, uninstaller) is CPack's, but for the two
# flags, which CPack writes as strings where the system reads numbers.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  !ifdef UNINSTALLER_KB  ; the space required counts the uninstaller too
    AddSize \${UNINSTALLER_KB}
  !endif
  \${GetSize} \"$INSTDIR\" \"/S=0K\" $0 $1 $2
  WriteRegDWORD SHCTX \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\texture-demo\" \"EstimatedSize\" $0
  WriteRegDWORD SHCTX \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\texture-demo\" \"NoModify\" 1
  WriteRegDWORD SHCTX \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\texture-demo\" \"NoRepair\" 1")

include(CPack)
