# Run by cpack for each package: the changelog's date for every time in it.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND CPACK_TEXTURE_DEMO_SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_TEXTURE_DEMO_SOURCE_DATE_EPOCH})
endif()
