# `cpack` packs what `cmake --install` installs, by the same rules: a .tar.gz
# laid out for /usr/local and a .deb for /usr.
set(CPACK_PACKAGE_NAME texture-demo)
set(CPACK_PACKAGE_VENDOR "The texture demo's developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "OpenGL demonstration: a textured cube that can record itself")
set(CPACK_PACKAGE_DESCRIPTION "A cube carrying a picture on every face turns by elapsed time in a fixed
320 x 240 window drawn with OpenGL. F1 records what the window shows into an
uncompressed AVI video, test.avi in your videos folder; F1 again ends the
recording, Esc closes the program.")
set(CPACK_PACKAGE_CONTACT "${TEXTURE_DEMO_MAINTAINER}")
# The packaged executable without its symbols; the build keeps them.
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PerGenerator.cmake)
# The libraries the executable links come from dpkg-shlibdeps; GL, GLU and
# GLUT, and Pango and Cairo for the Wayland message box, are loaded by name
# at run time, so no link names them: those by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS libgl1 libglu1-mesa "libglut3.12 | freeglut3" libcairo2 libpangocairo-1.0-0)
# A font for the message boxes' text, and the plugin libdecor loads to draw
# window decorations where a Wayland compositor draws none.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, libdecor-0-plugin-1-cairo")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# Modes in the packages are the same whatever the builder's umask.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/NormalizeModes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebMemberModes.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(${CMAKE_CURRENT_LIST_DIR}/SourceDate.cmake)
include(CPack)
