# The developer kit of the setup program ("Kit de desenvolvimento"): what a developer needs to
# call zucomm.dll from their own programs, an optional part that a default install leaves out
# (CPack component "kit", cmake/WindowsPackaging.cmake). It goes to sdk\ in the installation:
#   sdk\include\zucomm.h    the C API
#   sdk\zucomm.def          the exports, for a toolchain that makes its own import library
#   sdk\x64\                zucomm.dll (64-bit), zucomm.lib (Microsoft-style linkers),
#                           libzucomm.dll.a (MinGW), and the MinGW runtime DLLs the DLL loads
#                           when the build links them (a build with Qt)
#   sdk\x86\                the same for 32-bit Windows, from the 32-bit tree
#                           (ZU_WINDOWS_X86_BUILD: tools/windows/build.sh with ZU_WINDOWS_ARCH=i686)
#   sdk\<language>\        each folder of the repository's sdk/ as it is: a binding and its
#                           example (the files at the top of sdk/ are the Linux build's: CMake,
#                           pkg-config and check scripts, not the kit's; so is a CMakeLists.txt)
#   sdk\sdk.html            each page of ZU_KIT_GUIDES as HTML (docs/sdk.md: the guide)
# A new folder or file in sdk/ joins the kit by itself (at the next configure); a new guide page
# is one more entry in ZU_KIT_GUIDES.

set(ZU_WINDOWS_X86_BUILD "" CACHE PATH
  "The 32-bit build tree (tools/windows/build.sh with ZU_WINDOWS_ARCH=i686) whose zucomm.dll and import libraries the kit takes; empty: a kit without them")
set(ZU_KIT_GUIDES ${PROJECT_SOURCE_DIR}/docs/sdk.md)

install(FILES ${PROJECT_SOURCE_DIR}/zucomm/zucomm.h DESTINATION sdk/include COMPONENT kit)
install(FILES ${PROJECT_SOURCE_DIR}/zucomm/zucomm.def DESTINATION sdk COMPONENT kit)

# 64-bit: this tree's DLL (stripped as the setup program's own in bin) and import libraries.
install(TARGETS zucomm RUNTIME DESTINATION sdk/x64 COMPONENT kit
  ARCHIVE DESTINATION sdk/x64 COMPONENT kit)
install(FILES $<TARGET_LINKER_FILE_DIR:zucomm>/zucomm.lib DESTINATION sdk/x64 COMPONENT kit)
if(NOT ZU_STATIC_RUNTIME)
  # The DLL loads the C++ runtime's DLLs (one runtime per process with Qt's): they go with it.
  foreach(dll IN LISTS zu_runtime_dlls)
    get_filename_component(name ${dll} NAME)
    install(FILES ${zu_stripped}/bin/${name} DESTINATION sdk/x64 COMPONENT kit)
  endforeach()
endif()

# 32-bit: the files of the 32-bit tree, named as that tree's build writes them; the DLL
# stripped (its build may carry debug sections).
if(ZU_WINDOWS_X86_BUILD)
  zu_strip_dll(${ZU_WINDOWS_X86_BUILD}/bin/zucomm.dll sdk/x86 kit)
  install(FILES ${ZU_WINDOWS_X86_BUILD}/zucomm/zucomm.lib ${ZU_WINDOWS_X86_BUILD}/zucomm/libzucomm.dll.a
    DESTINATION sdk/x86 COMPONENT kit)
endif()

# The bindings and examples, as the repository keeps them. A file added there reconfigures the
# tree, so that the kit takes it.
file(GLOB zu_kit_folders LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/sdk/*)
file(GLOB_RECURSE zu_kit_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/sdk/*)
foreach(folder IN LISTS zu_kit_folders)
  if(IS_DIRECTORY ${folder})
    install(DIRECTORY ${folder} DESTINATION sdk COMPONENT kit PATTERN CMakeLists.txt EXCLUDE)
  endif()
endforeach()

# The guide pages, rendered as the user guide is (packaging/make-guide.py, cmark).
find_program(ZU_CMARK cmark)
find_program(ZU_PYTHON3 NAMES python3 python)
foreach(guide IN LISTS ZU_KIT_GUIDES)
  if(NOT EXISTS ${guide})
    continue()
  endif()
  if(NOT ZU_CMARK OR NOT ZU_PYTHON3)
    message(FATAL_ERROR "the developer kit's guide needs cmark and python3")
  endif()
  get_filename_component(name ${guide} NAME_WE)
  set(page ${CMAKE_BINARY_DIR}/kit/${name}.html)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/kit
    COMMAND ${ZU_PYTHON3} ${PROJECT_SOURCE_DIR}/packaging/make-guide.py ${guide} ${page}
    DEPENDS ${guide} ${PROJECT_SOURCE_DIR}/packaging/make-guide.py
    VERBATIM)
  add_custom_target(zu_kit_guide_${name} ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION sdk COMPONENT kit)
endforeach()
