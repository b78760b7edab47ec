# Windows: the programs, zucomm.dll, the DLLs they load and the NSIS setup program.
#   tools/windows/build.sh && (cd build-win && cpack -G NSIS)
# Everything the programs load sits next to them in one folder (the build's bin and the
# installed bin alike): the Qt DLLs, the windows platform plugin under platforms/, and the
# MinGW runtime DLLs that the Qt DLLs were built against.

install(TARGETS zucomm RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(FILES ${PROJECT_SOURCE_DIR}/link/zucomm.h DESTINATION include)
install(TARGETS zuconf RUNTIME DESTINATION bin)
foreach(program ZuProgramas zuemu zuemu-gui)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()

# The MinGW runtime DLLs, from the cross compiler's own folders.
set(zu_runtime_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE zu_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${zu_dll}")
    find_file(zu_dll_${dll} ${dll} PATHS ${CMAKE_FIND_ROOT_PATH} PATH_SUFFIXES lib bin NO_DEFAULT_PATH)
    set(zu_dll ${zu_dll_${dll}})
  endif()
  if(EXISTS "${zu_dll}")
    list(APPEND zu_runtime_dlls ${zu_dll})
  endif()
endforeach()
# zlib, when the emulator links its DLL rather than the static library.
if(ZLIB_LIBRARY MATCHES "\\.dll\\.a$")
  find_file(zu_zlib_dll zlib1.dll PATHS ${CMAKE_FIND_ROOT_PATH} PATH_SUFFIXES lib bin NO_DEFAULT_PATH)
  if(zu_zlib_dll)
    list(APPEND zu_runtime_dlls ${zu_zlib_dll})
  endif()
endif()

if(TARGET Qt6::Widgets)
  set(zu_qt_dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
  set(zu_qt_platform $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>)
  # The same DLLs next to the programs in the build folder, so that they run there under Wine;
  # the tests also load Qt Test.
  add_custom_target(zu_windows_runtime ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${zu_runtime_dlls} ${zu_qt_dlls}
      $<TARGET_FILE:Qt6::Test> ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${zu_qt_platform}
      ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/platforms
    VERBATIM)
  install(FILES ${zu_runtime_dlls} ${zu_qt_dlls} DESTINATION bin)
  install(FILES ${zu_qt_platform} DESTINATION bin/platforms)
elseif(zu_runtime_dlls)
  install(FILES ${zu_runtime_dlls} DESTINATION bin)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION doc)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME ZuProgramas)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZuProgramas developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service tool for network microterminals")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ZuProgramas)
set(CPACK_PACKAGE_FILE_NAME "ZuProgramas-${PROJECT_VERSION}-win64-setup")
set(CPACK_MONOLITHIC_INSTALL ON)
set(CPACK_STRIP_FILES ON)
# Start-menu entries: the tool and the emulated terminal's window.
set(CPACK_PACKAGE_EXECUTABLES ZuProgramas "ZuProgramas")
if(TARGET zuemu-gui)
  list(APPEND CPACK_PACKAGE_EXECUTABLES zuemu-gui "Terminal emulado (zuemu-gui)")
endif()
set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\ZuProgramas.exe")
set(CPACK_NSIS_DISPLAY_NAME "ZuProgramas ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME "ZuProgramas")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# A 64-bit setup program (NSIS's amd64 stub) for 64-bit programs: it installs under the 64-bit
# Program Files and writes the 64-bit registry view, and it runs where only 64-bit Wine is.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
include(CPack)
