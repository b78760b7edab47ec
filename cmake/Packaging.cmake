# Install rules for every program of the tool, desktop entries, and the Debian package:
#   cmake --build build && (cd build && cpack -G DEB)
# Included at the end of the root CMakeLists.txt, after every target exists.
include(GNUInstallDirs)

# Installed programs find libzucomm in the package's library folder; ZuProgramas finds
# zutftp next to itself in the same bin folder.
set(ZU_INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")

if(TARGET zucomm)
  install(TARGETS zucomm LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/link/zucomm.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
# zutftp installs itself (tools/zutftp); these have no rule of their own.
foreach(program ZuProgramas zuemu zuemu-gui)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "${ZU_INSTALL_RPATH}")
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

if(TARGET ZuProgramas)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/zuprogramas.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/zuprogramas.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
if(TARGET zuemu-gui)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/zuemu-gui.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/zuemu-gui.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_PACKAGE_NAME zuprogramas)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZuProgramas developers")
set(CPACK_PACKAGE_CONTACT "ZuProgramas developers <zuprogramas@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Service tool for network microterminals, with its link library, TFTP client and emulator")
set(CPACK_PACKAGE_DESCRIPTION
  "ZuProgramas tests network microterminals, reads and writes their configuration record and
sends them new firmware over TFTP. The package also holds the terminal link library (libzucomm),
the TFTP client zutftp and the terminal emulator (zuemu, zuemu-gui).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libzucomm comes with the package: dpkg-shlibdeps looks for it in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tftpd-hpa")
include(CPack)
