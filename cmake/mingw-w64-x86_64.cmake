# Cross-compiles for 64-bit Windows with Debian's MinGW-w64. Used for the Qt build and for the
# tool's own Windows build.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZU_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
