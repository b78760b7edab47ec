# What the developers' kit (sdk/, docs/sdk.md) installs on Linux, included by Packaging.cmake:
#   libzucomm-dev    lib/<arch>/pkgconfig/zucomm.pc      pkg-config --cflags --libs zucomm
#                    lib/<arch>/cmake/zucomm/            find_package(zucomm CONFIG) gives
#                                                        zucomm::zucomm (libzucomm.so's target)
#                    include/zucomm.hpp                  the C++ wrapper, beside zucomm.h
#                    share/zucomm/csharp, pascal         the C# file and the Pascal unit
#                    share/doc/libzucomm-dev/sdk.html    the guide, and examples/ beside it
#   python3-zucomm   lib/python3/dist-packages/zucomm.py the Python module
include(CMakePackageConfigHelpers)

set(zu_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zucomm)
install(EXPORT zucommTargets NAMESPACE zucomm:: DESTINATION ${zu_cmake_dir} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/sdk/zucommConfig.cmake.in
  ${CMAKE_BINARY_DIR}/sdk/zucommConfig.cmake INSTALL_DESTINATION ${zu_cmake_dir})
# The library's pointer size is checked too: a 32-bit program does not find the 64-bit one.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/sdk/zucommConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/sdk/zucommConfig.cmake
  ${CMAKE_BINARY_DIR}/sdk/zucommConfigVersion.cmake DESTINATION ${zu_cmake_dir} COMPONENT dev)

# zucomm.pc names the prefix it is installed under (/usr in the package), known only when
# installing: the rest of the file is made now.
configure_file(${PROJECT_SOURCE_DIR}/sdk/zucomm.pc.in ${CMAKE_BINARY_DIR}/sdk/zucomm.pc.body @ONLY)
install(CODE "
  file(READ \"${CMAKE_BINARY_DIR}/sdk/zucomm.pc.body\" zu_pc_body)
  set(zu_pc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/zucomm.pc\")
  message(STATUS \"Installing: \${zu_pc}\")
  file(WRITE \"\${zu_pc}\" \"prefix=\${CMAKE_INSTALL_PREFIX}\\n\${zu_pc_body}\")
  " COMPONENT dev)

install(FILES ${PROJECT_SOURCE_DIR}/sdk/cpp/zucomm.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/sdk/csharp/ZuComm.cs
  ${PROJECT_SOURCE_DIR}/sdk/csharp/Example.exe.config
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zucomm/csharp COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/sdk/pascal/zucomm.pas
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zucomm/pascal COMPONENT dev)

set(zu_examples ${CMAKE_INSTALL_DATADIR}/doc/libzucomm-dev/examples)
install(FILES ${PROJECT_SOURCE_DIR}/sdk/cpp/example.cpp DESTINATION ${zu_examples}/cpp
  COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/sdk/python/example.py DESTINATION ${zu_examples}/python
  COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/sdk/csharp/Example.cs DESTINATION ${zu_examples}/csharp
  COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/sdk/pascal/example.pas DESTINATION ${zu_examples}/pascal
  COMPONENT dev)

# The guide as a page, made like the user guide (cmark); as Markdown without cmark.
set(zu_sdk_guide ${PROJECT_SOURCE_DIR}/docs/sdk.md)
if(ZU_CMARK AND ZU_PYTHON3)
  set(page ${CMAKE_BINARY_DIR}/doc/sdk.html)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND ${ZU_PYTHON3} ${PROJECT_SOURCE_DIR}/packaging/make-guide.py ${zu_sdk_guide} ${page}
    DEPENDS ${zu_sdk_guide} ${PROJECT_SOURCE_DIR}/packaging/make-guide.py
    VERBATIM)
  add_custom_target(zu_sdk_guide ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libzucomm-dev COMPONENT dev)
else()
  install(FILES ${zu_sdk_guide} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libzucomm-dev
    COMPONENT dev)
endif()

# The Python module, in the folder Debian's python3 reads for every version.
install(FILES ${PROJECT_SOURCE_DIR}/sdk/python/zucomm.py
  DESTINATION lib/python3/dist-packages COMPONENT python)
list(APPEND ZU_DOC_FOLDERS ${CMAKE_INSTALL_DATADIR}/doc/python3-zucomm)
