# Run by `cmake --install` (and by cpack) once the desktop entry is installed:
# its Exec names the command by its full path under the prefix the install is
# made for, quoted as freedesktop.org's desktop entry rules ask, so that a
# prefix with spaces or quotes in it works. The entry is filled in where it
# was installed.

# Inside double quotes, \ " ` $ take a backslash; then the value's own
# escape doubles every backslash, and % is written %%.
set(exec "${CMAKE_INSTALL_PREFIX}/bin/texture-demo")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/texture-demo.desktop")
file(READ "${entry}" text)
string(REPLACE "@TEXTURE_DEMO_EXEC@" "\"${exec}\"" text "${text}")
file(WRITE "${entry}" "${text}")
