# What both MinGW-w64 toolchain files share, once ZU_MINGW_TRIPLET names the target: Debian's
# compilers with the posix thread model (std::thread needs it), the target's own root for
# libraries, headers and packages, and Wine to run what the tests build.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${ZU_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZU_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZU_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZU_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under Wine in the tests (for 32-bit programs, cmake/windows-tests.sh
# puts a 32-bit loader first on PATH as `wine`).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
