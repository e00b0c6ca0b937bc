# Every time in the packages is the changelog's, unless SOURCE_DATE_EPOCH
# says otherwise: the date is read here at configure time, and cpack passes
# it on to the archives (SourceDateAtPack.cmake).
find_program(DPKG_PARSECHANGELOG dpkg-parsechangelog)
if(DPKG_PARSECHANGELOG)
  execute_process(COMMAND ${DPKG_PARSECHANGELOG} -l ${PROJECT_SOURCE_DIR}/debian/changelog -STimestamp
                  OUTPUT_VARIABLE CPACK_TEXTURE_DEMO_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
