cmake_minimum_required(VERSION 3.20)
# Fails the build when a file includes a layer it must not. Each folder of the
# platform library may include the layers named after it; the program's code
# outside the library may include its public layers only, and no X11 or GLX
# header. The tests are not checked: they look inside the library through
# the platform_x11_internals target.
set(layers
  "platform/base:base"
  "platform/winapi:base winapi"
  "platform/forms:base winapi forms"
  "platform/x11:base winapi forms x11"
  "platform/win32:base winapi forms win32")
set(outside app capture fuzz glbinding glcontext texture tools bench)
set(allLayers base winapi forms x11 win32)

set(offenders "")
function(check_folder folder allowed x11Allowed)
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.c"
       "${ROOT}/${folder}/*.inc")
  set(refused "")
  foreach(layer IN LISTS allLayers)
    if(NOT layer IN_LIST allowed)
      list(APPEND refused "platform/${layer}/")
    endif()
  endforeach()
  if(NOT x11Allowed)
    list(APPEND refused "X11/" "GL/glx")
  endif()
  list(JOIN refused "|" alternatives)
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${alternatives})")
    if(lines)
      file(RELATIVE_PATH shown "${ROOT}" "${source}")
      set(offenders "${offenders}\n  ${shown}: ${lines}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

foreach(entry IN LISTS layers)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE " " ";" allowed "${allowed}")
  set(x11Allowed OFF)
  if(folder STREQUAL "platform/x11")
    set(x11Allowed ON)
  endif()
  check_folder("${folder}" "${allowed}" ${x11Allowed})
endforeach()
foreach(folder IN LISTS outside)
  check_folder("${folder}" "base;winapi;forms" OFF)
endforeach()

if(offenders)
  message(FATAL_ERROR "Includes across the layers (base < winapi < x11 < forms; X11 only in platform/x11):${offenders}")
endif()
