# Windows: the programs, zucomm.dll, the DLLs they load and the NSIS setup program.
#   tools/windows/build.sh && (cd build-win && cpack -G NSIS)
# Everything the programs load sits next to them in one folder (the build's bin and the
# installed bin alike): the Qt DLLs, the windows platform plugin under platforms/, and the
# MinGW runtime DLLs that the Qt DLLs were built against. The setup program ships them
# stripped of their debug sections; the build's bin keeps them whole for the tests.

include(${PROJECT_SOURCE_DIR}/cmake/WindowsResources.cmake)

# The programs' zucomm.dll; its header and import libraries are in the developer kit
# (cmake/WindowsKit.cmake).
install(TARGETS zucomm RUNTIME DESTINATION bin)
foreach(program ZuProgramas zuemu zuemu-gui zuconf)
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
endif()

# The DLLs the setup program ships, stripped at build time (CPACK_STRIP_FILES strips only
# the project's own targets): their debug sections are most of their size.
set(zu_stripped ${CMAKE_BINARY_DIR}/stripped)
set(zu_stripped_dlls)
# zu_strip_dll(<dll> <destination> [component]): the DLL stripped, installed there.
function(zu_strip_dll source destination)
  set(component)
  if(ARGC GREATER 2)
    set(component COMPONENT ${ARGV2})
  endif()
  get_filename_component(name ${source} NAME)
  set(stripped ${zu_stripped}/${destination}/${name})
  add_custom_command(OUTPUT ${stripped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${zu_stripped}/${destination}
    COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${stripped} ${source}
    DEPENDS ${source} VERBATIM)
  set(zu_stripped_dlls ${zu_stripped_dlls} ${stripped} PARENT_SCOPE)
  install(FILES ${stripped} DESTINATION ${destination} ${component})
endfunction()
foreach(dll IN LISTS zu_runtime_dlls)
  zu_strip_dll(${dll} bin)
endforeach()
if(TARGET Qt6::Widgets)
  foreach(qt_target Qt6::Core Qt6::Gui Qt6::Widgets)
    get_target_property(dll ${qt_target} LOCATION)
    zu_strip_dll(${dll} bin)
  endforeach()
  get_target_property(dll Qt6::QWindowsIntegrationPlugin LOCATION)
  zu_strip_dll(${dll} bin/platforms)
endif()
include(${PROJECT_SOURCE_DIR}/cmake/WindowsKit.cmake)
add_custom_target(zu_windows_stripped_dlls ALL DEPENDS ${zu_stripped_dlls})

# The technician's documents: the whole user guide with its pictures, its Windows section as a
# page of its own (both in the Start menu), and the copyright notice.
include(${PROJECT_SOURCE_DIR}/cmake/UserGuide.cmake)
zu_install_user_guide(NAME "ZuProgramas user guide.html" DESTINATION doc)
zu_install_user_guide(NAME "ZuProgramas on Windows.html" DESTINATION doc SECTION Windows
  TITLE "ZuProgramas on Windows")
if(NOT ZU_USER_GUIDE_MADE)
  message(FATAL_ERROR "the setup program's guide needs cmark and python3")
endif()
zu_install_user_guide_images(doc)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION doc RENAME Copyright.txt)

set(CPACK_GENERATOR NSIS)
# Values reach the NSIS script as written here (quotes and backslashes included).
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME ZuProgramas)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZuProgramas developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service tool for network microterminals")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ZuProgramas)
# A setup program whose tool uploads firmware to another address than the release's says so
# in its name (and in its description), so the two are never mistaken for each other.
if(ZU_IPUPGRADE STREQUAL "192.168.0.250")
  set(CPACK_PACKAGE_FILE_NAME "ZuProgramas-${PROJECT_VERSION}-win64-setup")
  set(ZU_SETUP_NOTE "")
else()
  set(CPACK_PACKAGE_FILE_NAME "ZuProgramas-${PROJECT_VERSION}-win64-ipupgrade-${ZU_IPUPGRADE}-setup")
  set(ZU_SETUP_NOTE " (firmware upgrade address ${ZU_IPUPGRADE})")
endif()
# Two parts: the tool (always installed) and the developer kit (cmake/WindowsKit.cmake), which
# the components page offers unticked: a default or silent install leaves it out.
set(CPACK_COMPONENTS_ALL runtime kit)
set(CPACK_COMPONENT_RUNTIME_DISPLAY_NAME "ZuProgramas")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "The service tool, the emulated terminal, zuconf and the guides.")
set(CPACK_COMPONENT_RUNTIME_REQUIRED ON)
set(CPACK_COMPONENT_KIT_DISPLAY_NAME "Kit de desenvolvimento")
set(CPACK_COMPONENT_KIT_DESCRIPTION "For programs that call zucomm.dll: header, .def, import libraries, 32- and 64-bit DLLs, bindings, examples and guide (in the sdk folder).")
set(CPACK_COMPONENT_KIT_DISABLED ON)
set(CPACK_STRIP_FILES ON)
# Start-menu entries: the tool and the emulated terminal's window.
set(CPACK_PACKAGE_EXECUTABLES ZuProgramas "ZuProgramas")
if(TARGET zuemu-gui)
  list(APPEND CPACK_PACKAGE_EXECUTABLES zuemu-gui "Terminal emulado (zuemu-gui)")
endif()
set(CPACK_NSIS_EXECUTABLES_DIRECTORY bin)
set(CPACK_NSIS_MENU_LINKS "doc/ZuProgramas on Windows.html" "ZuProgramas on Windows (guide)"
  "doc/ZuProgramas user guide.html" "ZuProgramas user guide")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\ZuProgramas.exe")
set(CPACK_NSIS_DISPLAY_NAME "ZuProgramas ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME "ZuProgramas")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# The tool's icon on the setup program and the uninstaller.
set(CPACK_NSIS_MUI_ICON ${ZU_RESOURCE_DIR}/zuprogramas.ico)
set(CPACK_NSIS_MUI_UNIICON ${ZU_RESOURCE_DIR}/zuprogramas.ico)
# The tool has no licence to agree to (packaging/copyright: all rights reserved): no licence
# page; the copyright notice is installed with the documents.
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)

# The NSIS code of our own (packaging/windows/installer.nsh.in): version information,
# the running-program check before installing or removing anything (its own first section, and
# the start of the uninstall), the firewall rules.
# Rules: name (as a technician sees it in the firewall's list), program in bin, protocol,
# what it lets in.
set(zu_firewall_rules
  "ZuProgramas - terminais (TCP)|ZuProgramas.exe|TCP|Terminals connecting to ZuProgramas (port 1001)"
  "ZuProgramas - upgrade de firmware (UDP)|zutftp.exe|UDP|Replies of a terminal to the firmware upload (TFTP)"
  "ZuProgramas - terminal emulado zuemu (UDP)|zuemu.exe|UDP|Firmware uploads to the emulated terminal (TFTP, port 69)")
if(TARGET zuemu-gui)
  list(APPEND zu_firewall_rules
    "ZuProgramas - terminal emulado zuemu-gui (UDP)|zuemu-gui.exe|UDP|Firmware uploads to the emulated terminal (TFTP, port 69)")
endif()
if(TARGET zuconf)
  list(APPEND zu_firewall_rules
    "ZuProgramas - configuracoes zuconf (TCP)|zuconf.exe|TCP|Terminals connecting to zuconf (port 1001)")
endif()
set(ZU_FIREWALL_ADD "")
set(ZU_FIREWALL_REMOVE "")
foreach(rule IN LISTS zu_firewall_rules)
  string(REPLACE "|" ";" fields "${rule}")
  list(GET fields 0 name)
  list(GET fields 1 program)
  list(GET fields 2 protocol)
  list(GET fields 3 description)
  string(APPEND ZU_FIREWALL_ADD
    "  !insertmacro ZU_FIREWALL_ALLOW \"${name}\" \"$INSTDIR\\bin\\${program}\" ${protocol} \"${description}\"\n")
  string(APPEND ZU_FIREWALL_REMOVE "  !insertmacro ZU_FIREWALL_REMOVE \"${name}\"\n")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsh.in
  ${CMAKE_BINARY_DIR}/installer/zuprogramas.nsh @ONLY)
# The 64-bit target and our NSIS code go in right after the compressor: the script's place for
# definitions of the project's own (CPACK_NSIS_DEFINES) is CPack's own once the setup program
# has components, and it replaces whatever is set there.
set(CPACK_NSIS_COMPRESSOR "lzma
  Target amd64-unicode
  !include \"${CMAKE_BINARY_DIR}/installer/zuprogramas.nsh\"")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "!insertmacro ZU_FIREWALL_RULES_ADD")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!insertmacro ZU_CLOSE_PROGRAMS
  !insertmacro ZU_FIREWALL_RULES_REMOVE")
# A 64-bit setup program (NSIS's amd64 stub) for 64-bit programs: it installs under the 64-bit
# Program Files and writes the 64-bit registry view, and it runs where only 64-bit Wine is.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
include(CPack)
