#pragma once

namespace zu::test {

// The exit code of a test program in which nothing failed but something was skipped (a test
// that needs root or a tool this machine lacks). CTest shows such a program as skipped, not as
// passed (SKIP_RETURN_CODE, set by zu_add_gtest and zu_add_qtest); automake uses the same code.
// Each skipped test is also named on a line "Skipped: <test>: <reason>", which ./test collects.
inline constexpr int kSkippedExitCode = 77;

}  // namespace zu::test
