# A file one of the build's generators draws. The generator is a target of
# this build; in a cross build CMake runs it through the emulator (Wine).
# What the file held before goes first, and a generator that ends without
# writing its file fails the build, whatever its exit status says.
function(add_generated_file output comment generator)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${output}
    COMMAND ${generator} ${ARGN}
    COMMAND ${CMAKE_COMMAND} -DFILE=${output} -P ${PROJECT_SOURCE_DIR}/cmake/RequireFile.cmake
    DEPENDS ${generator} COMMENT ${comment} VERBATIM)
endfunction()
