#!/usr/bin/env bash
# The sanitizer runs of ./test:
#   - AddressSanitizer + UBSan build: every test;
#   - ThreadSanitizer build: the threaded tests (labels link, emulator, tsan).
# Both with Clang (GCC builds the main and the Windows build), warnings as errors. GCC's
# ThreadSanitizer warns (-Wtsan) about every std::atomic_thread_fence that Asio's handler
# calls inline, a fence ThreadSanitizer does not model; Clang says nothing of it.
# Benchmarks are left out of both builds. ZU_SANITIZERS=0 skips them.
set -euo pipefail
cd "$(dirname "$0")/.."
source cmake/skips.sh
if [ "${ZU_SANITIZERS:-1}" = 0 ]; then
  zu_skipped "sanitizer builds (ASan+UBSan, TSan)" "ZU_SANITIZERS=0"
  exit 0
fi
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/cmake/tsan.supp"

# Line tables are all the sanitizers' reports use: full debug information would only cost
# compile and link time.
debug_flags="-O2 -gline-tables-only -DNDEBUG"
# A folder configured with another compiler earlier starts afresh (CMake keeps the first one).
configure_clang() {
  local dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ] &&
    ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DZU_WERROR=ON -DZU_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$debug_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$debug_flags" \
    "$@" >/dev/null
}

echo "== AddressSanitizer + UBSan build"
configure_clang build-asan -DZU_SANITIZE='address;undefined'
cmake --build build-asan -j "$jobs"
zu_ctest build-asan "ASan+UBSan build" --output-on-failure -j "$jobs"

echo "== ThreadSanitizer build (threaded tests)"
configure_clang build-tsan -DZU_SANITIZE=thread
labels='^(link|emulator|tsan)$'
mapfile -t targets < <(cd build-tsan && ctest -N -L "$labels" | awk '/Test +#/{print $3}')
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build build-tsan -j "$jobs" --target "${targets[@]}"
  zu_ctest build-tsan "TSan build" --output-on-failure -j "$jobs" -L "$labels"
fi
