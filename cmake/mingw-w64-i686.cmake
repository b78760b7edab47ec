# Cross-compiles for 32-bit Windows with Debian's MinGW-w64 (the posix thread model, which
# std::thread needs, as in the 64-bit build). Used for the 32-bit zucomm.dll, its import
# libraries and its tests: no Qt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZU_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZU_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZU_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZU_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZU_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under Wine in the tests: 32-bit Wine, in a 32-bit prefix of their own
# (cmake/windows-tests.sh puts its loader first on PATH as `wine`).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
