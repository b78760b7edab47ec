# The compiler cache: every tree (main, sanitizers, Windows) compiles through ccache when it is
# installed (ZU_CCACHE=OFF turns it off). Paths under the source root are hashed relative to it
# and the build folder is left out of the hash, so a clone in another folder (as CI makes) hits
# what an earlier run stored. The cache's size is bounded (ZU_CCACHE_MAXSIZE). Each tree logs its
# own hits and misses (ccache-stats.log in the build folder), which ./test sums up at its end.
find_program(ZU_CCACHE_PROGRAM ccache)
option(ZU_CCACHE "Compile through ccache when it is installed" ON)
set(ZU_CCACHE_MAXSIZE "6G" CACHE STRING "Size bound of the compiler cache")
if(ZU_CCACHE AND ZU_CCACHE_PROGRAM)
  set(_zu_ccache ${CMAKE_COMMAND} -E env
    CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
    CCACHE_NOHASHDIR=1
    CCACHE_MAXSIZE=${ZU_CCACHE_MAXSIZE}
    CCACHE_STATSLOG=${CMAKE_BINARY_DIR}/ccache-stats.log
    # Precompiled headers: their defines and the build time macros do not change a result here.
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${ZU_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_zu_ccache})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_zu_ccache})
endif()
