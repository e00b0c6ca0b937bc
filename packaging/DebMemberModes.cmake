# Run by cpack once it has made the packages: the three members of a .deb
# (an ar archive: a 60-byte header before each, its mode at 40, its size at
# 48) get mode 0644, as dpkg-deb gives them, not what the builder's umask
# gave the files cpack packed.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" end)
  set(header 8)  # after the archive's magic
  while(header LESS end)
    math(EXPR mode_at "${header} + 40")
    math(EXPR size_at "${header} + 48")
    file(READ "${package}" size OFFSET ${size_at} LIMIT 10)
    string(STRIP "${size}" size)
    execute_process(COMMAND printf "100644  "
                    COMMAND dd "of=${package}" bs=1 seek=${mode_at} conv=notrunc status=none
                    COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR header "${header} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
