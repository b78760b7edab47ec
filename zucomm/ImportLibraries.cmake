# Makes the import libraries of zucomm.dll from zucomm.def, after each link of the DLL:
#   zucomm.lib       the short import library of Microsoft's format (for MSVC, lld-link and the
#                    linkers that read what lib.exe makes), by llvm-dlltool;
#   libzucomm.dll.a  MinGW's (32-bit only: the 64-bit one is the linker's own, written beside
#                    the DLL), by binutils' dlltool.
# A 32-bit caller's compiler refers to an operation by its __stdcall name (_ZuGet@4), while the
# DLL exports the plain name (ZuGet): each import library entry maps one to the other. The byte
# counts are read from the C API's compiled object, so they are the ones its callers get from
# zucomm.h; an operation of zucomm.def that the object does not define stops the build.
#   cmake -DMACHINE=i386|x86_64 -DDEF=zucomm.def -DOUT=<folder> -DLLVM_DLLTOOL=<path>
#         [-DOBJECT=<ZuComm.cpp.obj> -DNM=<nm> -DDLLTOOL=<dlltool> -DMINGW_IMPLIB=<path>]
#         -P ImportLibraries.cmake
foreach(var MACHINE DEF OUT LLVM_DLLTOOL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ImportLibraries.cmake: ${var} not set")
  endif()
endforeach()

# The names after EXPORTS, one a line; ';' starts a comment.
file(STRINGS ${DEF} def_lines)
set(names)
set(in_exports FALSE)
foreach(line IN LISTS def_lines)
  string(REGEX REPLACE ";.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "EXPORTS")
    set(in_exports TRUE)
  elseif(in_exports AND NOT line STREQUAL "")
    list(APPEND names ${line})
  endif()
endforeach()
list(LENGTH names count)
if(count EQUAL 0)
  message(FATAL_ERROR "ImportLibraries.cmake: no EXPORTS in ${DEF}")
endif()

if(MACHINE STREQUAL "x86_64")
  execute_process(COMMAND ${LLVM_DLLTOOL} -m i386:x86-64 -d ${DEF} -D zucomm.dll -l ${OUT}/zucomm.lib
    COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()
if(NOT MACHINE STREQUAL "i386")
  message(FATAL_ERROR "ImportLibraries.cmake: MACHINE is i386 or x86_64, not ${MACHINE}")
endif()
foreach(var OBJECT NM DLLTOOL MINGW_IMPLIB)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ImportLibraries.cmake: ${var} not set (32-bit)")
  endif()
endforeach()

# "00000000 T _ZuGet@4": each operation's __stdcall name as the object defines it.
execute_process(COMMAND ${NM} -g --defined-only ${OBJECT} OUTPUT_VARIABLE symbols
  COMMAND_ERROR_IS_FATAL ANY)
set(decorated "LIBRARY zucomm.dll\nEXPORTS\n")
foreach(name IN LISTS names)
  if(NOT symbols MATCHES "[0-9a-fA-F]+ T _${name}@([0-9]+)\n")
    message(FATAL_ERROR "ImportLibraries.cmake: ${OBJECT} defines no __stdcall ${name} (zucomm.def)")
  endif()
  string(APPEND decorated "    ${name}@${CMAKE_MATCH_1}\n")
endforeach()
# The stdcall names, which both dlltools read with -k: symbol _ZuGet@4, imported as ZuGet.
set(stdcall_def ${OUT}/zucomm-stdcall.def)
file(WRITE ${stdcall_def}.new "${decorated}")
file(RENAME ${stdcall_def}.new ${stdcall_def})
execute_process(COMMAND ${LLVM_DLLTOOL} -m i386 -k -d ${stdcall_def} -D zucomm.dll -l ${OUT}/zucomm.lib
  COMMAND_ERROR_IS_FATAL ANY)
# Written aside and renamed: the linker's own import library (with the plain names, which a
# __stdcall caller cannot use) is replaced only by a whole one.
execute_process(COMMAND ${DLLTOOL} -m i386 -k -d ${stdcall_def} -D zucomm.dll -l ${MINGW_IMPLIB}.new
  COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${MINGW_IMPLIB}.new ${MINGW_IMPLIB})
