cmake_minimum_required(VERSION 3.20)
# Fails the build where a file lies in the wrong folder or includes what its
# folder may not:
# - Systems. Code that both builds compile lives in shared folders; code that
#   one build compiles lives in a folder named for its system (linux/, x11/
#   and wayland/ for the Linux build, win32/ for the Windows one) inside the area it
#   serves. So this build compiles no file of the other build's folders, and
#   every source file in a shared folder of an area it builds; a header in a
#   shared folder is included by code of both builds (or shared code); a file
#   of one system includes nothing of the other's, and a shared file includes
#   a system's file only under a condition (#if).
# - Layers. Each layer of the platform library includes only those before it
#   (base < winapi < forms < linux < x11 | wayland, forms < win32); the code
#   outside it only its public layers, and no X11 or GLX header.
# - Tests. Each test program's sources lie in the folder named for it (those
#   windows_X shares with the Linux build's X in X's), but for the shared ones
#   in tests/support/ and tests/tools/.
#   cmake -DROOT=SOURCE_FOLDER -DBUILD=linux|windows -DCOMPILED=FILE -P CheckLayout.cmake
# FILE lists "target|path" for every source the build compiles
# (cmake/CompiledSources.cmake).
set(areas app bench capture fuzz glbinding glcontext platform texture tools)
# The areas whose shared folders hold the program's own code.
set(programAreas app capture glbinding glcontext platform texture tools)
set(layers
  "platform/base:base"
  "platform/winapi:base winapi"
  "platform/forms:base winapi forms"
  "platform/linux:base winapi forms linux"
  "platform/x11:base winapi forms linux x11"
  "platform/wayland:base winapi forms linux wayland"
  "platform/win32:base winapi forms win32")
set(allLayers base winapi forms linux x11 wayland win32)
set(sharedTestFolders support tools fakelibs)

set(offenders "")
macro(offend text)
  string(APPEND offenders "\n  ${text}")
endmacro()

# The build a path's folders name ("linux", "windows"), or "" for a shared one.
function(system_of path result)
  set(system "")
  string(REPLACE "/" ";" parts "${path}")
  list(POP_BACK parts)
  foreach(part IN LISTS parts)
    if(part STREQUAL "linux" OR part STREQUAL "x11" OR part STREQUAL "wayland")
      set(system linux)
    elseif(part STREQUAL "win32")
      set(system windows)
    endif()
  endforeach()
  set(${result} "${system}" PARENT_SCOPE)
endfunction()

# Every file of the areas, and for each the project files it includes with
# whether the include stands under a condition.
set(files "")
foreach(area IN LISTS areas)
  file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${area}/*.h" "${ROOT}/${area}/*.cpp" "${ROOT}/${area}/*.c"
       "${ROOT}/${area}/*.inc")
  list(APPEND files ${found})
endforeach()
file(GLOB_RECURSE testFiles RELATIVE "${ROOT}" "${ROOT}/tests/*.h" "${ROOT}/tests/*.cpp" "${ROOT}/tests/*.c"
     "${ROOT}/tests/*.inc")
foreach(file IN LISTS files testFiles)
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*(if|endif|include[ \t]*\")")
  set(depth 0)
  set(includes "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*if")
      math(EXPR depth "${depth} + 1")
    elseif(line MATCHES "^[ \t]*#[ \t]*endif")
      math(EXPR depth "${depth} - 1")
    elseif(line MATCHES "include[ \t]*\"([^\"]+)\"")
      set(included "${CMAKE_MATCH_1}")
      if(EXISTS "${ROOT}/${included}")
        if(depth GREATER 0)
          list(APPEND includes "${included}|conditional")
        else()
          list(APPEND includes "${included}|always")
        endif()
        string(MAKE_C_IDENTIFIER "${included}" key)
        list(APPEND "includers_${key}" "${file}")
      endif()
    endif()
  endforeach()
  string(MAKE_C_IDENTIFIER "${file}" key)
  set("includes_${key}" "${includes}")
endforeach()

# Systems: what a file includes.
foreach(file IN LISTS files)
  system_of("${file}" fileSystem)
  string(MAKE_C_IDENTIFIER "${file}" key)
  foreach(entry IN LISTS "includes_${key}")
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 included)
    list(GET entry 1 how)
    system_of("${included}" includedSystem)
    if(NOT includedSystem OR includedSystem STREQUAL fileSystem)
      continue()
    endif()
    if(fileSystem)
      offend("${file} (the ${fileSystem} build's) includes ${included} (the ${includedSystem} build's)")
    elseif(how STREQUAL "always")
      offend("${file} (shared) includes ${included} (the ${includedSystem} build's) under no condition")
    endif()
  endforeach()
endforeach()

# Systems: where the sources this build compiles lie.
file(STRINGS "${COMPILED}" compiled)
set(compiledPaths "")
set(builtAreas "")
foreach(entry IN LISTS compiled)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 target)
  list(GET entry 1 path)
  list(APPEND compiledPaths "${path}")
  string(REGEX MATCH "^[^/]+" area "${path}")
  list(APPEND builtAreas "${area}")
  system_of("${path}" system)
  if(area STREQUAL "tests")
    string(REGEX MATCH "^tests/([^/]+)/" folder "${path}")
    set(folder "${CMAKE_MATCH_1}")
    # windows_X runs tests of X's on the Windows build too.
    string(REGEX REPLACE "^windows_" "" counterpart "${target}")
    if(NOT folder STREQUAL target AND NOT folder STREQUAL counterpart AND NOT folder IN_LIST sharedTestFolders)
      offend("${path} goes into ${target}: it belongs in tests/${target}/")
    endif()
  elseif(system AND NOT system STREQUAL BUILD)
    offend("${path} lies in a folder of the ${system} build, but the ${BUILD} build compiles it")
  endif()
endforeach()
foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" area "${file}")
  system_of("${file}" system)
  if(system OR NOT file MATCHES "\\.(c|cpp)$" OR NOT area IN_LIST programAreas OR NOT area IN_LIST builtAreas)
    continue()
  endif()
  if(NOT file IN_LIST compiledPaths)
    offend("${file} lies in a shared folder, but the ${BUILD} build does not compile it")
  endif()
endforeach()

# Systems: a shared header serves both builds.
foreach(file IN LISTS files)
  system_of("${file}" system)
  string(MAKE_C_IDENTIFIER "${file}" key)
  if(system OR NOT file MATCHES "\\.(h|inc)$" OR NOT DEFINED "includers_${key}")
    continue()
  endif()
  set(systems "")
  foreach(includer IN LISTS "includers_${key}")
    system_of("${includer}" includerSystem)
    if(NOT includerSystem)
      set(includerSystem shared)
    endif()
    list(APPEND systems ${includerSystem})
  endforeach()
  list(REMOVE_DUPLICATES systems)
  if(NOT "shared" IN_LIST systems AND systems MATCHES "^(linux|windows)$")
    offend("${file} lies in a shared folder, but only code of the ${systems} build includes it")
  endif()
endforeach()

# Layers.
function(check_layers folder allowed x11Allowed)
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
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.c"
       "${ROOT}/${folder}/*.inc")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${alternatives})")
    if(lines)
      file(RELATIVE_PATH shown "${ROOT}" "${source}")
      set(offenders "${offenders}\n  ${shown} includes across the layers: ${lines}" PARENT_SCOPE)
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
  check_layers("${folder}" "${allowed}" ${x11Allowed})
endforeach()
foreach(area IN LISTS areas)
  if(NOT area STREQUAL "platform")
    check_layers("${area}" "base;winapi;forms" OFF)
  endif()
endforeach()

if(offenders)
  message(FATAL_ERROR "Files out of their place (each system's code in a folder named for it; "
                      "base < winapi < forms < linux < x11 | wayland, forms < win32; X11 only in platform/x11):${offenders}")
endif()
