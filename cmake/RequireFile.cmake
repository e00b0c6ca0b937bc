# cmake -DFILE=PATH -P RequireFile.cmake: fails unless PATH is a file with
# something in it.
if(EXISTS "${FILE}")
  file(SIZE "${FILE}" size)
endif()
if(NOT size)
  message(FATAL_ERROR "${FILE} was not written: its generator made nothing")
endif()
