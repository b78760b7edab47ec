// A GoogleTest program with the three outcomes a case can have, for runner_test.sh: the
// filter picks which cases run.
#include <gtest/gtest.h>

TEST(Sample, Passes) { EXPECT_EQ(1 + 1, 2); }

TEST(Sample, Skips) { GTEST_SKIP() << "needs a tool this machine lacks"; }

TEST(Sample, Fails) { ADD_FAILURE() << "fails on purpose"; }
