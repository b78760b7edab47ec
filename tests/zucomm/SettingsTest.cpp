// The link's settings from the environment: defaults, bounds, unusable values.
// (Which texts are numbers in range: tests/protocol/DecimalInRangeTest.cpp.)
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/Environment.h"
#include "zucomm/Settings.h"

namespace zu::comm {
namespace {

using zu::test::setEnv;
using zu::test::unsetEnv;

// Sets the link's variables for one test and unsets them afterwards.
class EnvironmentTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const char* name : kNames) unsetEnv(name);
    }
    static constexpr const char* kNames[] = {"ZUCOMM_PORT",         "ZUCOMM_BIND",
                                             "ZUCOMM_SLOTS",        "ZUCOMM_HELLO_MS",
                                             "ZUCOMM_HEARTBEAT_MS", "ZUCOMM_GRACE_MS"};
};

TEST_F(EnvironmentTest, EmptyPortAndBindCountAsUnset) {
    setEnv("ZUCOMM_PORT", "");
    setEnv("ZUCOMM_BIND", "");
    const auto s = settingsFromEnvironment();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->port, Settings::kDefaultPort);
    EXPECT_EQ(s->bindAddress, "0.0.0.0");

    setEnv("ZUCOMM_PORT", " ");  // not empty, not a number: the link does not open
    EXPECT_FALSE(settingsFromEnvironment());
}

TEST_F(EnvironmentTest, GraceTakesZeroToOneMinuteElseTheDefault) {
    using std::chrono::milliseconds;
    struct Case {
        const char* text;
        milliseconds grace;
    };
    const Case cases[] = {
        {nullptr, Settings::kDefaultGrace},
        {"", Settings::kDefaultGrace},
        {"0", milliseconds(0)},
        {"150", milliseconds(150)},
        {"60000", milliseconds(60000)},
        {"60001", Settings::kDefaultGrace},
        {"-1", Settings::kDefaultGrace},
        {"2s", Settings::kDefaultGrace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        if (c.text)
            setEnv("ZUCOMM_GRACE_MS", c.text);
        else
            unsetEnv("ZUCOMM_GRACE_MS");
        const auto s = settingsFromEnvironment();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->grace, c.grace);
    }
}

}  // namespace
}  // namespace zu::comm
