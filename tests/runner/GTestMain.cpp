// The main of every GoogleTest program: gtest_main's, except that a run in which tests were
// skipped (GTEST_SKIP) and none failed ends with the skip exit code, after one line per
// skipped test with its reason.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/runner/SkipExitCode.h"

namespace {

// The reason GTEST_SKIP gave, on one line.
std::string skipReason(const testing::TestResult& result) {
    std::string reason;
    for (int i = 0; i < result.total_part_count(); ++i) {
        const testing::TestPartResult& part = result.GetTestPartResult(i);
        if (part.skipped()) reason += part.message();
    }
    for (char& c : reason) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return reason.empty() ? "no reason given" : reason;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (failed != 0 || unit.skipped_test_count() == 0) return failed;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& test = *suite.GetTestInfo(t);
            if (!test.result()->Skipped()) continue;
            std::printf("Skipped: %s.%s: %s\n", suite.name(), test.name(),
                        skipReason(*test.result()).c_str());
        }
    }
    std::fflush(stdout);
    return zu::test::kSkippedExitCode;
}
