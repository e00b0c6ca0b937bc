# The Windows build's tests, run under Wine (the toolchain's emulator):
# GoogleTest built from Debian's sources, the unit tests of the helpers, the
# decoders and the recording file, the recorder's files against the Linux
# build's, and the program itself.
set(INSTALL_GTEST OFF)
set(BUILD_GMOCK OFF)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)
include(WineServer.cmake)
# The build's own prefix (wine/, made by the first program the build runs
# under Wine), for the tests that run this build's programs.
add_wine_server_fixture(wine_server ${CMAKE_BINARY_DIR}/wine)

add_library(imagefixtures support/ImageFixtures.cpp)
target_include_directories(imagefixtures PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(imagefixtures PUBLIC JPEG::JPEG)

# A DLL of functions with the system's calling convention, exported by their
# plain names as the system's GL libraries export theirs.
add_library(system_convention_library SHARED fakelibs/system_convention_library.c)
set_target_properties(system_convention_library PROPERTIES PREFIX "")
target_link_options(system_convention_library PRIVATE -Wl,--kill-at)

# With the helpers' tests the Linux build's unit tests run too.
add_executable(windows_unit_tests windows_unit_tests/binding_windows_test.cpp
  windows_unit_tests/recording_file_windows_test.cpp unit_tests/system_helpers_test.cpp)
target_link_libraries(windows_unit_tests PRIVATE capture glbinding imagedecoders imagefixtures platform
  GTest::gtest_main)
target_compile_definitions(windows_unit_tests PRIVATE
  SYSTEM_CONVENTION_LIBRARY="$<TARGET_FILE_NAME:system_convention_library>")
add_dependencies(windows_unit_tests system_convention_library)
# A small drive of its own for the tests of a full one, reached through
# Wine's Z: (the whole Unix tree): mounted and unmounted with the unit
# tests' Wine server (one fixture, as a test's fixtures reach
# gtest_discover_tests as one list).
set(small_drive ${CMAKE_BINARY_DIR}/small-drive)
add_test(NAME small_drive_mounted COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/small-drive mount ${small_drive})
add_test(NAME small_drive_unmounted COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/small-drive unmount ${small_drive})
set_tests_properties(small_drive_mounted PROPERTIES FIXTURES_SETUP wine_server TIMEOUT 60)
set_tests_properties(small_drive_unmounted PROPERTIES FIXTURES_CLEANUP wine_server TIMEOUT 60)
target_compile_definitions(windows_unit_tests PRIVATE SMALL_DRIVE="Z:${small_drive}")
# Discovery starts Wine: seconds where its server is not running yet.
gtest_discover_tests(windows_unit_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300 PROPERTIES LABELS unit ENVIRONMENT DISPLAY=
  TIMEOUT 300 FIXTURES_REQUIRED wine_server)

# A program that crashes ends at once with a failing status: no debugger
# starts in the prefix, which would hold the test until its time-out and
# end the program with status 0.
add_executable(crashing_program tools/crashing_program.c)
add_test(NAME ACrashEndsTheProgramAtOnceWithAFailure COMMAND crashing_program)
set_tests_properties(ACrashEndsTheProgramAtOnceWithAFailure PROPERTIES LABELS unit WILL_FAIL TRUE TIMEOUT 60
  FIXTURES_REQUIRED wine_server)

# The program imports system DLLs only.
add_test(NAME ProgramImportsSystemDllsOnly
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/system-imports ${CMAKE_OBJDUMP} $<TARGET_FILE:texture-demo>)
set_tests_properties(ProgramImportsSystemDllsOnly PROPERTIES LABELS unit TIMEOUT 60)

# The main form in the test's own process, on the desktop the program tests
# start (run by them).
add_executable(windows_form_tests windows_form_tests/windows_form_test.cpp windows_form_tests/PlatformFrame.cpp
  windows_form_tests/WindowImage.cpp)
target_link_libraries(windows_form_tests PRIVATE mainform vfw32 GTest::gtest)

add_executable(avi_record tools/avi_record.cpp)
target_link_libraries(avi_record PRIVATE capture shell32)

# The program tests' Wine prefix, made at build time (some 20 s) rather than
# inside a test that waits for a window. (The build's own prefix, wine/, is
# made by the first program the build runs under Wine.)
find_program(WINE64 wine64 PATHS /usr/lib/wine REQUIRED)
set(desktop_prefix ${CMAKE_BINARY_DIR}/wine-desktop)
add_custom_command(OUTPUT ${desktop_prefix}/system.reg
  COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${desktop_prefix} DISPLAY= ${PROJECT_SOURCE_DIR}/cmake/wine-prefix
  COMMENT "Making the Wine prefix of the program's tests" VERBATIM)
add_custom_target(desktop_wine_prefix DEPENDS ${desktop_prefix}/system.reg)

# The Linux build beside this one records the same frames: both files must
# hold the same bytes, at every colour depth.
set(TEXDEMO_LINUX_BUILD "" CACHE PATH "The Linux build folder whose tests and recorder this build's run with")
if(TEXDEMO_LINUX_BUILD)
  add_test(NAME SameFramesGiveTheSameFileOnBothBuilds
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/compare-builds ${TEXDEMO_LINUX_BUILD}/bin/avi_record
      $<TARGET_FILE:avi_record> ${CMAKE_CURRENT_BINARY_DIR}/compared)
  set_tests_properties(SameFramesGiveTheSameFileOnBothBuilds PROPERTIES LABELS media TIMEOUT 600
    FIXTURES_REQUIRED wine_server)
  # The build's generators draw the same picture and icon as the Linux
  # build's, whatever the processor's floating point.
  foreach(file bin/fan3.jpg app/WindowIcon.cpp)
    get_filename_component(name ${file} NAME)
    add_test(NAME SameBytesAsTheLinuxBuild.${name}
      COMMAND ${CMAKE_COMMAND} -E compare_files ${TEXDEMO_LINUX_BUILD}/${file} ${CMAKE_BINARY_DIR}/${file})
    set_tests_properties(SameBytesAsTheLinuxBuild.${name} PROPERTIES LABELS unit TIMEOUT 60)
  endforeach()
  # The Linux build's test programs read recordings through its prefix.
  add_wine_server_fixture(linux_build_wine_server ${TEXDEMO_LINUX_BUILD}/wine)
  # The program under Wine on a private Xvfb with openbox, driven by the
  # Linux build's test program; in a Wine prefix of its own, whose desktop
  # is that X server (Wine ties a prefix's desktop to the display of the
  # first program its server runs, and the unit tests run without one).
  add_test(NAME windows_program_tests
    COMMAND ${TEXDEMO_LINUX_BUILD}/bin/windows_program_tests --gtest_filter=-WindowsPackages.*)
  set_tests_properties(windows_program_tests PROPERTIES LABELS display TIMEOUT 1200
    FIXTURES_REQUIRED linux_build_wine_server
    ENVIRONMENT "TEXTURE_DEMO_WINDOWS=$<TARGET_FILE:texture-demo>;TEXTURE_DEMO_WINDOWS_FORM_TESTS=$<TARGET_FILE:windows_form_tests>;TEXTURE_DEMO_TEST_DESKTOP=openbox;WINEPREFIX=${desktop_prefix}")
  # The packages as cpack makes them, installed, run, unpacked and removed
  # by the same test program, each run in a Wine prefix of its own.
  set(packages ${CMAKE_BINARY_DIR}/packages)
  add_test(NAME windows_packages COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake
    -B ${packages})
  set_tests_properties(windows_packages PROPERTIES FIXTURES_SETUP windows_packages LABELS package TIMEOUT 600)
  add_test(NAME WindowsPackagesAreTheSameFromAnyFolderAndUmask
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tools/compare-windows-packages ${PROJECT_SOURCE_DIR} ${packages}
      ${CMAKE_BINARY_DIR}/packages-again ${CMAKE_TOOLCHAIN_FILE} ${TEXTURE_DEMO_PACKAGE_FILE_NAME})
  set_tests_properties(WindowsPackagesAreTheSameFromAnyFolderAndUmask PROPERTIES FIXTURES_REQUIRED windows_packages
    LABELS package TIMEOUT 1200)
  add_test(NAME windows_package_tests
    COMMAND ${TEXDEMO_LINUX_BUILD}/bin/windows_program_tests --gtest_filter=WindowsPackages.*)
  set_tests_properties(windows_package_tests PROPERTIES FIXTURES_REQUIRED windows_packages LABELS package
    TIMEOUT 1200 ENVIRONMENT "TEXTURE_DEMO_WINDOWS=$<TARGET_FILE:texture-demo>;TEXTURE_DEMO_INSTALLER=${packages}/${TEXTURE_DEMO_PACKAGE_FILE_NAME}.exe;TEXTURE_DEMO_ZIP=${packages}/${TEXTURE_DEMO_PACKAGE_FILE_NAME}.zip;TEXTURE_DEMO_WINDOWS_BITS=${TEXTURE_DEMO_BITS};TEXTURE_DEMO_TEST_DESKTOP=openbox")
endif()

add_dependencies(test_programs windows_unit_tests windows_form_tests avi_record crashing_program desktop_wine_prefix)
