// Numbers on the command lines and in the link's settings: plain digits, within range.
#include <gtest/gtest.h>

#include <string_view>

#include "protocol/DecimalInRange.h"

namespace zu::proto {
namespace {

TEST(DecimalInRange, AcceptsOnlyPlainDigitsInRange) {
    struct Case {
        std::string_view text;
        uint32_t min;
        uint32_t max;
        std::optional<uint32_t> value;
    };
    const Case cases[] = {
        {"0", 0, 65535, 0u},
        {"1001", 0, 65535, 1001u},
        {"007", 0, 65535, 7u},  // leading zeros are still decimal
        {"65535", 0, 65535, 65535u},
        {"65536", 0, 65535, std::nullopt},  // one above the bound
        {"0", 1, 255, std::nullopt},        // one below the bound
        {"1", 1, 255, 1u},
        {"255", 1, 255, 255u},
        {"4294967295", 0, 4294967295u, 4294967295u},
        {"4294967296", 0, 4294967295u, std::nullopt},  // past 32 bits
        {"99999999999", 0, 65535, std::nullopt},
        {"", 0, 65535, std::nullopt},
        {" 5", 0, 65535, std::nullopt},
        {"5 ", 0, 65535, std::nullopt},
        {"\t5", 0, 65535, std::nullopt},
        {"+5", 0, 65535, std::nullopt},
        {"-5", 0, 65535, std::nullopt},
        {"-0", 0, 65535, std::nullopt},
        {"0x10", 0, 65535, std::nullopt},
        {"1e3", 0, 65535, std::nullopt},
        {"12a", 0, 65535, std::nullopt},
        {"1.5", 0, 65535, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decimalInRange(c.text, c.min, c.max), c.value)
            << "'" << c.text << "' in " << c.min << ".." << c.max;
}

TEST(DecimalInRange, ReadsOnlyTheViewNotWhatFollowsIt) {
    // A view into a longer text ends where the view ends, not at a terminating zero.
    const std::string_view text = "12345";
    EXPECT_EQ(decimalInRange(text.substr(0, 2), 0, 100), 12u);
    EXPECT_EQ(decimalInRange(text.substr(3), 0, 100), 45u);
}

}  // namespace
}  // namespace zu::proto
