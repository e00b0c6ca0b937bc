# `cpack` packs what `cmake --install` installs, by the same rules: a .tar.gz
# laid out for /usr/local and a .deb for /usr.
set(CPACK_PACKAGE_NAME texture-demo)
set(CPACK_PACKAGE_VENDOR "The texture demo's developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "OpenGL demonstration: a textured cube that can record itself to an AVI video")
set(CPACK_PACKAGE_CONTACT "The texture demo's developers <texture-demo@localhost>")
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PerGenerator.cmake)
# GL, GLU and GLUT are loaded by name at run time, so no link names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libx11-6, libxext6, libxrandr2, libgl1, libglx0, libjpeg62-turbo, libglu1-mesa, libglut3.12 | freeglut3")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
