// The link's settings from the environment: defaults, bounds, unusable values.
// (Which texts are numbers in range: tests/protocol/DecimalInRangeTest.cpp.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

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
    static constexpr const char* kNames[] = {
        "ZUCOMM_PORT",         "ZUCOMM_BIND",     "ZUCOMM_SLOTS",     "ZUCOMM_HELLO_MS",
        "ZUCOMM_HEARTBEAT_MS", "ZUCOMM_GRACE_MS", "ZUCOMM_REBIND_MS", "ZUCOMM_SLOTS_PER_ADDRESS"};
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

TEST_F(EnvironmentTest, RebindBoundAndSlotsPerAddress) {
    using std::chrono::milliseconds;
    struct Case {
        const char* rebind;
        const char* perAddress;
        milliseconds expectedRebind;
        uint8_t expectedPerAddress;
    };
    const Case cases[] = {
        {nullptr, nullptr, Settings::kDefaultRebind, 0},
        {"", "", Settings::kDefaultRebind, 0},
        {"1", "1", milliseconds(1), 1},
        {"600000", "255", milliseconds(600000), 255},
        {"0", "0", Settings::kDefaultRebind, 0},
        {"600001", "256", Settings::kDefaultRebind, 0},
        {"30s", "-2", Settings::kDefaultRebind, 0},
    };
    // The binding outlasts a terminal's idle bound and its reconnect back-off.
    EXPECT_GE(Settings::kDefaultRebind, Settings().idle() + milliseconds(4000));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rebind ? c.rebind : "(unset)") + " / " +
                     (c.perAddress ? c.perAddress : "(unset)"));
        for (const auto& [name, value] : {std::pair{"ZUCOMM_REBIND_MS", c.rebind},
                                          std::pair{"ZUCOMM_SLOTS_PER_ADDRESS", c.perAddress}}) {
            if (value)
                setEnv(name, value);
            else
                unsetEnv(name);
        }
        const auto s = settingsFromEnvironment();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->rebind, c.expectedRebind);
        EXPECT_EQ(s->slotsPerAddress, c.expectedPerAddress);
    }
}

}  // namespace
}  // namespace zu::comm
