# Warnings, sanitizers and the firmware address check shared by every target.
if(NOT ZU_IPUPGRADE MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "ZU_IPUPGRADE='${ZU_IPUPGRADE}' is not an IPv4 address")
endif()
foreach(octet ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
  if(octet GREATER 255)
    message(FATAL_ERROR "ZU_IPUPGRADE='${ZU_IPUPGRADE}' has an octet above 255")
  endif()
endforeach()

# CI builds with ZU_WERROR=ON (./test, cmake/sanitizers.sh, the Windows build); off by default
# so a newer compiler at home does not stop a build over a new warning.
option(ZU_WERROR "Treat compiler warnings as errors" OFF)
# CMake adds the compiler's own flag to every target: -Werror (GCC, Clang) or /WX (MSVC).
set(CMAKE_COMPILE_WARNING_AS_ERROR ${ZU_WERROR})
# GoogleTest and Google Benchmark built from their sources along ours (the Windows build) keep
# their warnings as warnings: theirs to fix, not ours.
function(_zu_third_party_warnings)
  foreach(t gtest gtest_main gmock gmock_main benchmark benchmark_main)
    if(TARGET ${t})
      get_target_property(imported ${t} IMPORTED)
      get_target_property(aliased ${t} ALIASED_TARGET)
      if(NOT imported AND NOT aliased)
        set_target_properties(${t} PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
      endif()
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL _zu_third_party_warnings)
if(MSVC)
  # Untried (no MSVC here). /permissive- and /Zc:__cplusplus: standard C++ and a true
  # __cplusplus, which Qt 6 checks; /utf-8: sources and literals are UTF-8; /EHsc: C++
  # exceptions only. The CRT's "use the _s variant" warnings (getenv, sscanf) are off: the
  # standard functions are what the sources use on every system.
  add_compile_options(/W4 /permissive- /utf-8 /EHsc $<$<COMPILE_LANGUAGE:CXX>:/Zc:__cplusplus>)
  add_compile_definitions(_CRT_SECURE_NO_WARNINGS)
else()
  add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
endif()

# Asio picks aligned_alloc or operator new by whether a libstdc++ header was included before
# its own config: translation units that include asio.hpp first would allocate with
# operator new what others free with free(). One allocator everywhere.
add_compile_definitions(ASIO_STANDALONE ASIO_DISABLE_STD_ALIGNED_ALLOC)

if(WIN32)
  # Winsock for every target that uses Asio; Windows 10 is the oldest system served.
  add_compile_definitions(_WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)
  link_libraries(ws2_32 mswsock)
endif()
# MinGW: the programs, zucomm.dll and the tests carry their C++ runtime (libstdc++, libgcc,
# winpthread) inside, so they run without MinGW's DLLs beside them. With Qt for Windows, whose
# DLLs load those DLLs anyway, tools/windows/build.sh turns this off: one runtime per process.
if(MINGW)
  option(ZU_STATIC_RUNTIME "Link the MinGW runtime statically" ON)
  if(ZU_STATIC_RUNTIME)
    add_link_options(-static)
  endif()
endif()

if(ZU_SANITIZE)
  string(REPLACE ";" "," _zu_san "${ZU_SANITIZE}")
  add_compile_options(-fsanitize=${_zu_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_zu_san})
endif()

# A test program that skipped something and failed nothing exits with this code
# (tests/runner/SkipExitCode.h): CTest then shows it as skipped, not as passed.
set(ZU_SKIP_RETURN_CODE 77)

# Adds a GoogleTest executable and registers it with CTest under the given labels. Its main
# (tests/runner) reports skipped tests (GTEST_SKIP) with the skip exit code.
#   zu_add_gtest(NAME name SOURCES a.cpp LIBS lib... LABELS link ...)
function(zu_add_gtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} zutestmain_gtest GTest::gmock)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
    SKIP_RETURN_CODE ${ZU_SKIP_RETURN_CODE})
endfunction()

# Adds a QtTest executable that runs offscreen. Its main is ZU_QTEST_MAIN or
# ZU_QTEST_GUILESS_MAIN (tests/runner/QtTestMain.h), which report skipped functions (QSKIP)
# with the skip exit code; Qt's own mains, which do not, are refused here.
#   zu_add_qtest(NAME name SOURCES a.cpp LIBS lib... LABELS shell ...)
function(zu_add_qtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  foreach(source ${T_SOURCES})
    if(source MATCHES "\\.cpp$")
      file(STRINGS ${source} qt_main REGEX "QTEST_(APPLESS_|GUILESS_)?MAIN\\(|QTest::qExec\\(")
      foreach(line ${qt_main})
        if(NOT line MATCHES "ZU_QTEST_")
          message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${source}: '${line}': use ZU_QTEST_MAIN "
            "(tests/runner/QtTestMain.h), which tells CTest about skipped tests")
        endif()
      endforeach()
    endif()
  endforeach()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} zutestmain_qt Qt6::Test Qt6::Widgets)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
    SKIP_RETURN_CODE ${ZU_SKIP_RETURN_CODE})
  # On Windows (under Wine in the tests) the real windows platform draws them, on the X
  # display that the Windows stage provides. There one desktop holds the keyboard focus: a
  # window that another test shows meanwhile takes it from this test's window (a Tab then
  # lands nowhere), so the widget tests take turns.
  if(WIN32)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK windows_desktop)
  else()
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
