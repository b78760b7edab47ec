// IPv4 addresses in dotted decimals, as the emulator's options and its record take them.
#include <gtest/gtest.h>

#include <string_view>

#include "protocol/Ipv4Text.h"

namespace zu::proto {
namespace {

TEST(Ipv4Text, AcceptsFourDecimalPartsOnly) {
    using Octets = std::array<uint8_t, 4>;
    struct Case {
        std::string_view text;
        std::optional<Octets> octets;
    };
    const Case cases[] = {
        {"127.0.0.1", Octets{127, 0, 0, 1}},
        {"0.0.0.0", Octets{0, 0, 0, 0}},
        {"255.255.255.255", Octets{255, 255, 255, 255}},
        {"192.168.001.010", Octets{192, 168, 1, 10}},  // leading zeros are decimal
        {"1.2.3", std::nullopt},                       // no shortened forms
        {"1.2.3.4.5", std::nullopt},
        {"1.2.3.", std::nullopt},
        {".1.2.3", std::nullopt},
        {"1..2.3", std::nullopt},
        {"256.1.1.1", std::nullopt},  // a part out of range
        {"1.1.1.256", std::nullopt},
        {"1.2.3.0001", std::nullopt},  // four digits in a part
        {" 1.2.3.4", std::nullopt},    // blanks
        {"1.2.3.4 ", std::nullopt},
        {"1. 2.3.4", std::nullopt},
        {"+1.2.3.4", std::nullopt},  // a sign
        {"-1.2.3.4", std::nullopt},
        {"0x7f.0.0.1", std::nullopt},
        {"localhost", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ipv4Octets(c.text), c.octets) << '"' << c.text << '"';
}

}  // namespace
}  // namespace zu::proto
