# libjpeg-turbo for the Windows build: Debian's source package, fetched and
# verified by apt, built with this build's toolchain as a static library and
# kept in the build folder; each configure brings it up to date (a changed
# compiler remakes it). Defines the target JPEG::JPEG.
set(jpeg_root ${CMAKE_BINARY_DIR}/libjpeg-turbo)
set(jpeg_install ${jpeg_root}/install)
if(NOT EXISTS ${jpeg_root}/build/CMakeCache.txt)
  message(STATUS "Building libjpeg-turbo for Windows from Debian's source package")
  # The version of the machine's own libjpeg, so that both builds encode alike
  # and a source fetched once serves every later build.
  # (One line per architecture it is installed for.)
  execute_process(COMMAND dpkg-query -W -f=\${source:Version}\n libjpeg62-turbo OUTPUT_VARIABLE jpeg_version
    RESULT_VARIABLE jpeg_unknown ERROR_QUIET)
  string(REGEX REPLACE "\n.*" "" jpeg_version "${jpeg_version}")
  set(jpeg_package libjpeg-turbo)
  if(NOT jpeg_unknown AND jpeg_version)
    set(jpeg_package libjpeg-turbo=${jpeg_version})
  endif()
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tools/fetch-debian-source ${jpeg_package} ${jpeg_root}
    OUTPUT_VARIABLE jpeg_source OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${jpeg_source} -B ${jpeg_root}/build
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=${jpeg_install} -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${jpeg_root}/build --target install -j
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
add_library(JPEG::JPEG STATIC IMPORTED GLOBAL)
set_target_properties(JPEG::JPEG PROPERTIES IMPORTED_LOCATION ${jpeg_install}/lib/libjpeg.a
  INTERFACE_INCLUDE_DIRECTORIES ${jpeg_install}/include)
