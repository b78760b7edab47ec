# mold links the Linux trees (main, sanitizers) when it is installed: the same programs, linked in
# a fraction of the time of the default linker (ZU_FAST_LINKER=OFF keeps the default). Cross
# builds keep their toolchain's own linker.
find_program(ZU_MOLD_PROGRAM mold)
option(ZU_FAST_LINKER "Link with mold when it is installed (Linux builds)" ON)
if(ZU_FAST_LINKER AND ZU_MOLD_PROGRAM AND NOT CMAKE_CROSSCOMPILING
   AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_link_options(-fuse-ld=mold)
endif()
