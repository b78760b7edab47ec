# Windows resources of what the setup program ships: every program and zucomm.dll carry a
# version resource (product, description, version, copyright); every program carries its
# application manifest as resource 1 (RT_MANIFEST); the window programs carry their icon,
# rendered from packaging/*.svg at build time by tools/windows/make-icons.sh.
# Included by cmake/WindowsPackaging.cmake, after every target exists. Debian's MinGW links no
# default manifest of its own, so each program holds exactly the one made here.

enable_language(RC)
set(ZU_RESOURCE_DIR ${CMAKE_BINARY_DIR}/windows-resources)
file(MAKE_DIRECTORY ${ZU_RESOURCE_DIR})

# The copyright line is the one of the Debian package's copyright file.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/copyright zu_copyright REGEX "^Copyright " LIMIT_COUNT 1)
set(ZU_RC_COPYRIGHT "${zu_copyright}")
set(ZU_RC_COMPANY "ZuProgramas developers")
set(ZU_RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(ZU_RC_VERSION_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")

# The icons, one per SVG, made before any program that holds one is linked.
set(ZU_ICONS zuprogramas zuemu-gui)
set(zu_icon_files)
foreach(icon IN LISTS ZU_ICONS)
  add_custom_command(OUTPUT ${ZU_RESOURCE_DIR}/${icon}.ico
    COMMAND ${PROJECT_SOURCE_DIR}/tools/windows/make-icons.sh
      ${PROJECT_SOURCE_DIR}/packaging/${icon}.svg ${ZU_RESOURCE_DIR}/${icon}.ico
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${icon}.svg
      ${PROJECT_SOURCE_DIR}/tools/windows/make-icons.sh
    COMMENT "Rendering the Windows icon ${icon}.ico" VERBATIM)
  list(APPEND zu_icon_files ${ZU_RESOURCE_DIR}/${icon}.ico)
endforeach()
add_custom_target(zu_windows_icons DEPENDS ${zu_icon_files})

# zu_windows_resources(<target> DESCRIPTION <text> [ICON <name of packaging/NAME.svg>])
function(zu_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;ICON" "")
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(window_program ${target} WIN32_EXECUTABLE)
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  set(ZU_RC_NAME ${target})
  set(ZU_RC_DESCRIPTION "${arg_DESCRIPTION}")
  set(ZU_RC_EXTRA "")
  set(rc ${ZU_RESOURCE_DIR}/${target}.rc)
  if(type STREQUAL "EXECUTABLE")
    set(ZU_RC_FILE ${output_name}.exe)
    set(ZU_RC_FILETYPE VFT_APP)
    # Qt 6 is per-monitor DPI aware on its own; the manifest says the same, so Windows does
    # not scale the window programs' bitmaps before Qt starts.
    set(ZU_MANIFEST_DPI "")
    if(window_program)
      string(CONCAT ZU_MANIFEST_DPI
        "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>\n"
        "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>\n")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in
      ${ZU_RESOURCE_DIR}/${target}.manifest @ONLY)
    # 1 = CREATEPROCESS_MANIFEST_RESOURCE_ID, 24 = RT_MANIFEST
    string(APPEND ZU_RC_EXTRA "1 24 \"${ZU_RESOURCE_DIR}/${target}.manifest\"\n")
    set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS ${ZU_RESOURCE_DIR}/${target}.manifest)
  else()
    set(ZU_RC_FILE ${output_name}.dll)
    set(ZU_RC_FILETYPE VFT_DLL)
  endif()
  if(arg_ICON)
    # The program's only icon group, so Explorer and the Start menu show it; Qt puts the one
    # named IDI_ICON1 on every window's title bar and task-bar button.
    string(APPEND ZU_RC_EXTRA "IDI_ICON1 ICON \"${ZU_RESOURCE_DIR}/${arg_ICON}.ico\"\n")
    set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS ${ZU_RESOURCE_DIR}/${arg_ICON}.ico)
    add_dependencies(${target} zu_windows_icons)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

zu_windows_resources(ZuProgramas DESCRIPTION "ZuProgramas - service tool for network microterminals"
  ICON zuprogramas)
zu_windows_resources(zuemu-gui DESCRIPTION "ZuProgramas - emulated terminal window (zuemu-gui)"
  ICON zuemu-gui)
zu_windows_resources(zuemu DESCRIPTION "ZuProgramas - terminal emulator, command line (zuemu)")
zu_windows_resources(zutftp DESCRIPTION "ZuProgramas - TFTP client for firmware uploads (zutftp)")
if(TARGET zuconf)
  zu_windows_resources(zuconf DESCRIPTION
    "ZuProgramas - terminal configurations kept and copied (zuconf)")
endif()
zu_windows_resources(zucomm DESCRIPTION "ZuProgramas - terminal link library (zucomm)")
