# The prefix each package is made for; the desktop entry's Exec follows it.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
else()
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr/local)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  # Staged through DESTDIR, so that the install sees the prefix the archive
  # is unpacked to (`sudo tar -C / -xzf`), not the staging folder.
  set(CPACK_SET_DESTDIR ON)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/SourceDateAtPack.cmake)
