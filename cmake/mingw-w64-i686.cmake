# 32-bit Windows (x86), as the system was first written for.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(mingw i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
