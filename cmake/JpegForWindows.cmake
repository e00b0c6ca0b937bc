# libjpeg-turbo for the Windows build: Debian's source package, fetched and
# verified by apt, built once with this build's toolchain as a static library
# and kept in the build folder. Defines the target JPEG::JPEG.
set(jpeg_root ${CMAKE_BINARY_DIR}/libjpeg-turbo)
set(jpeg_install ${jpeg_root}/install)
if(NOT EXISTS ${jpeg_install}/lib/libjpeg.a)
  message(STATUS "Building libjpeg-turbo for Windows from Debian's source package")
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/fetch-debian-source libjpeg-turbo ${jpeg_root}
    OUTPUT_VARIABLE jpeg_source OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${jpeg_source} -B ${jpeg_root}/build
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=${jpeg_install} -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${jpeg_root}/build --target install -j
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
add_library(JPEG::JPEG STATIC IMPORTED GLOBAL)
set_target_properties(JPEG::JPEG PROPERTIES IMPORTED_LOCATION ${jpeg_install}/lib/libjpeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${jpeg_install}/include)
