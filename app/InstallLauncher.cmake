# Run by `cmake --install` (and by cpack): the command on the PATH, a
# relative symbolic link to the executable in its program folder, and the
# desktop entry, whose Exec names that command by its full path under the
# prefix the install is made for, quoted as freedesktop.org's desktop entry
# rules ask, so that a prefix with spaces or quotes in it works.

set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(MAKE_DIRECTORY "${root}/bin")
message(STATUS "Installing: ${root}/bin/texture-demo")
file(CREATE_LINK "../${TEXTURE_DEMO_PROGRAM_DIR}/texture-demo" "${root}/bin/texture-demo" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${root}/bin/texture-demo")

# Inside double quotes, \ " ` $ take a backslash; then the value's own
# escape doubles every backslash, and % is written %%.
set(exec "${CMAKE_INSTALL_PREFIX}/bin/texture-demo")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(TEXTURE_DEMO_EXEC "\"${exec}\"")
configure_file("${TEXTURE_DEMO_DESKTOP_TEMPLATE}" "${TEXTURE_DEMO_DESKTOP_STAGED}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${TEXTURE_DEMO_DESKTOP_STAGED}")
