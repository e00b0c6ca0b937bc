# Run by cpack once it has staged the files, before it packs them: every
# folder 0755, every file 0644 or, where its owner may run it, 0755, whatever
# the builder's umask gave them (links keep theirs).
foreach(type d f)
  if(type STREQUAL "d")
    set(mode 0755)
  else()
    set(mode u+rw,go=u-w)
  endif()
  execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -type ${type} -exec chmod ${mode} {} +
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
