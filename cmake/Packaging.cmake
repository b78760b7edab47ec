# Install rules for every program of the tool, and the Debian packages:
#   cmake --build build && (cd build && cpack -G DEB)
# makes three packages:
#   zuprogramas_<version>_<arch>.deb    the programs, libzucomm.so.1, manual pages, desktop
#                                       entries, the user guide; its postinst lets
#                                       ZuProgramas open port 1001
#   libzucomm-dev_<version>_<arch>.deb  zucomm.h and the libzucomm.so link, for building
#                                       against the link library, with its pkg-config and
#                                       CMake package files and the developers' kit
#                                       (cmake/SdkInstall.cmake)
#   python3-zucomm_<version>_all.deb    the link library's Python module
# Included at the end of the root CMakeLists.txt, after every target exists. Install rules
# that name no component belong to the runtime package (CMAKE_INSTALL_DEFAULT_COMPONENT_NAME).

if(WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/WindowsPackaging.cmake)
  return()
endif()

# The library goes to the system's library folder (lib/x86_64-linux-gnu on Debian), where
# the loader finds it without an RPATH, also for a program that runs with a capability.
# A value given on the command line is kept; GNUInstallDirs' own guess for a /usr/local
# prefix ("lib", also cached by older trees) is not.
if(CMAKE_LIBRARY_ARCHITECTURE)
  get_property(zu_libdir_help CACHE CMAKE_INSTALL_LIBDIR PROPERTY HELPSTRING)
  if(NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR} OR zu_libdir_help STREQUAL "Object code libraries (lib)")
    set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH
      "Object code libraries (LIBDIR)" FORCE)
  endif()
endif()
include(GNUInstallDirs)

set(ZU_DOC_FOLDERS ${CMAKE_INSTALL_DATADIR}/doc/zuprogramas)

# The user guide in the tool's documentation folder, as a page with its pictures beside it.
include(${PROJECT_SOURCE_DIR}/cmake/UserGuide.cmake)
zu_install_user_guide(NAME user-guide.html DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zuprogramas
  COMPONENT runtime)
if(NOT ZU_USER_GUIDE_MADE)
  message(WARNING "cmark or python3 is missing: the package carries the user guide as Markdown")
  install(FILES ${ZU_USER_GUIDE} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zuprogramas
    COMPONENT runtime)
endif()
zu_install_user_guide_images(${CMAKE_INSTALL_DATADIR}/doc/zuprogramas COMPONENT runtime)

install(TARGETS zucomm EXPORT zucommTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/zucomm/zucomm.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
list(APPEND ZU_DOC_FOLDERS ${CMAKE_INSTALL_DATADIR}/doc/libzucomm-dev)
include(${PROJECT_SOURCE_DIR}/cmake/SdkInstall.cmake)

# Installed programs carry no RPATH (CMake drops the build tree's on install): libzucomm is
# in the system's library folder, and ZuProgramas finds zutftp next to itself in bin.
# zutftp installs itself (tools/zutftp); these have no rule of their own.
set(ZU_MAN_PAGES zutftp)
foreach(program ZuProgramas zuconf zuemu zuemu-gui)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
    list(APPEND ZU_MAN_PAGES ${program})
  endif()
endforeach()

if(TARGET ZuProgramas)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/zuprogramas.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT runtime)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/zuprogramas.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT runtime)
endif()
if(TARGET zuemu-gui)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/zuemu-gui.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT runtime)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/zuemu-gui.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT runtime)
endif()

# Who answers for the packages: the Maintainer field and the changelog's signature.
set(ZU_PACKAGE_MAINTAINER "ZuProgramas developers <zuprogramas@example.org>" CACHE STRING
  "Maintainer of the Debian packages, as \"Name <address>\"")

# Manual pages and the Debian changelog are installed compressed, without a time stamp in
# the gzip header, so two builds of one source give the same package.
find_program(ZU_GZIP gzip)
set(ZU_GZIPPED)
function(zu_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${source} ${output}
    DEPENDS ${source} VERBATIM)
  set(ZU_GZIPPED ${ZU_GZIPPED} ${output} PARENT_SCOPE)
endfunction()

if(ZU_GZIP AND UNIX)
  foreach(page IN LISTS ZU_MAN_PAGES)
    set(gz ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
    zu_gzip(${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${gz})
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
  endforeach()

  # The changelog's first entry names the package version: a release bumps both.
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog.in ZU_CHANGELOG_TOP LIMIT_COUNT 1)
  if(NOT ZU_CHANGELOG_TOP MATCHES "^zuprogramas \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog.in starts with '${ZU_CHANGELOG_TOP}', "
      "not with version ${PROJECT_VERSION}: add an entry for this version")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in
    ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
  set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  zu_gzip(${CMAKE_BINARY_DIR}/packaging/changelog ${changelog_gz})
  foreach(folder IN LISTS ZU_DOC_FOLDERS)
    if(folder MATCHES "libzucomm-dev$")
      set(component dev)
    elseif(folder MATCHES "python3-zucomm$")
      set(component python)
    else()
      set(component runtime)
    endif()
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog_gz}
      DESTINATION ${folder} COMPONENT ${component})
  endforeach()
  add_custom_target(zu_package_docs ALL DEPENDS ${ZU_GZIPPED})
endif()

set(CPACK_PACKAGE_NAME zuprogramas)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZuProgramas developers")
set(CPACK_PACKAGE_CONTACT "${ZU_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev python)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libzucomm comes with the package: dpkg-shlibdeps looks for it in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
# DEBIAN/shlibs: programs built against libzucomm.so.1 depend on this version or later.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

# The package summary is each description's first line.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME zuprogramas)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "service tool for network microterminals
ZuProgramas tests network microterminals, reads and writes their
configuration record and sends them new firmware over TFTP. The package also
holds the terminal link library libzucomm, the TFTP client zutftp, zuconf
(terminal configurations backed up, restored and copied to many terminals)
and the terminal emulator (zuemu, zuemu-gui).

Terminals connect to port 1001, which Linux keeps for root: the package gives
/usr/bin/ZuProgramas the capability cap_net_bind_service, so that any user
can open the link with it. The other programs get no capability.")
# setcap, for the postinst; the fonts that stand in for the Windows ones of the window.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libcap2-bin")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "fonts-liberation2, fonts-comic-neue")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS "tftpd-hpa")
# ldconfig runs through the trigger; the postrm is ours so that CPack adds no ldconfig call.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst
  ${PROJECT_SOURCE_DIR}/packaging/postrm ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libzucomm-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "terminal link library of ZuProgramas - development files
The C header zucomm.h and the libzucomm.so link, for building programs
against libzucomm, the terminal link library that network microterminals
connect to over TCP: with pkg-config (zucomm.pc) or CMake
(find_package(zucomm), target zucomm::zucomm). Also a header-only C++
wrapper (zucomm.hpp), a C# file and a Pascal unit in /usr/share/zucomm, the
guide for application developers and an example in each language. The
library itself comes with the zuprogramas package.")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "zuprogramas (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-zucomm)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
  "terminal link library of ZuProgramas - Python module
The module zucomm calls libzucomm, the terminal link library that network
microterminals connect to over TCP, through ctypes: the link opened with a
with block, texts as bytes. The library itself comes with the zuprogramas
package; /usr/share/doc/libzucomm-dev/sdk.html (libzucomm-dev) is the guide.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3:any, zuprogramas (>= ${PROJECT_VERSION})")
include(CPack)
