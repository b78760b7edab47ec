# Precompiled headers (ZU_PCH): every target with several C++ sources of ours gets one, made of
# the heavy headers its sources share: the standard library, and Qt Widgets, QtTest, GoogleTest
# and Asio where the target uses them. Each target has its own: a header precompiled for one
# target is valid for another only with the same definitions and code-model flags, which our
# targets do not share (per-target paths, -fPIC against -fPIE, Qt's per-folder test macros).
#
# No tree of ./test turns them on (-DZU_PCH=ON does):
#   - the forced include would hide a source's missing #include, so the main tree, the one that
#     clang-tidy reads, must be built without them;
#   - Clang's precompiled-header commands pass paths through -Xclang, which the compiler cache
#     cannot make relative, and a Clang precompiled header names the folder it was made in (one
#     made in another clone is refused): every clone would miss the cache in the sanitizer trees;
#   - they do not pay in the main tree: its targets have few sources each, and building the
#     headers costs what the sources save (from an empty cache 533 s with them and -g1, 537 s
#     without them and with -g; -g1 alone is the faster);
#   - the Windows build with them hung one test under Wine every time (emulator_link_test, at its
#     third case), which the same build without them passes: not understood yet.
option(ZU_PCH "Precompile the shared heavy headers of targets with several sources" OFF)
set(ZU_PCH_MIN_SOURCES 3 CACHE STRING "Fewest C++ sources for a target to get a precompiled header")

function(_zu_pch_targets_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _zu_pch_targets_in(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(_zu_pch_apply)
  _zu_pch_targets_in(${CMAKE_SOURCE_DIR} targets)
  set(used 0)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    # Third-party sources built along (GoogleTest, Google Benchmark on Windows) keep theirs.
    string(FIND "${dir}" "${CMAKE_SOURCE_DIR}/" ours)
    if(NOT ours EQUAL 0)
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS ZU_PCH_MIN_SOURCES)
      continue()
    endif()
    get_target_property(libs ${t} LINK_LIBRARIES)
    set(headers <algorithm> <chrono> <cstdint> <functional> <memory> <optional> <string>
      <vector>)
    if(libs MATCHES "Qt6::Widgets|zuui|zuform|zuconsole|zuconfig|zufirmware|zuemuwindow")
      list(APPEND headers <QApplication> <QGroupBox> <QLabel> <QLineEdit> <QPlainTextEdit>
        <QPushButton> <QString> <QTimer> <QWidget>)
    elseif(libs MATCHES "Qt6::Core")
      list(APPEND headers <QObject> <QString> <QTimer>)
    endif()
    if(libs MATCHES "Qt6::Test")
      list(APPEND headers <QTest>)
    endif()
    if(libs MATCHES "GTest::|zutestmain_gtest")
      list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
    endif()
    # Asio drags in the system's socket headers (windows.h on Windows): Linux trees only.
    if(NOT WIN32 AND libs MATCHES "zucomm_core|zuemucore|zuemutftp|zutftpcore")
      list(APPEND headers <asio.hpp>)
    endif()
    list(TRANSFORM headers REPLACE "^(.+)$" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
    target_precompile_headers(${t} PRIVATE ${headers})
    math(EXPR used "${used} + 1")
  endforeach()
  message(STATUS "Precompiled headers: ${used} targets")
endfunction()

if(ZU_PCH)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 warns falsely of array bounds and overflowing copies in std::string's operator+
    # once the standard headers come precompiled (GCC bug 105329); the main tree, built without
    # them by the same GCC, keeps these warnings.
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-array-bounds> $<$<COMPILE_LANGUAGE:CXX>:-Wno-stringop-overflow>
      $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The compiler cache keys a precompiled header by its content: no build time stamped in it.
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  endif()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _zu_pch_apply)
endif()
