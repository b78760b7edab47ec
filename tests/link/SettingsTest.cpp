// Numbers in the link's settings: digits only, within range.
#include <gtest/gtest.h>

#include "zucomm/Settings.h"

namespace zu::comm {
namespace {

TEST(Settings, DecimalSettingsAcceptOnlyPlainDigitsInRange)
{
    struct Case {
        const char* text;
        std::optional<uint32_t> value;
    };
    // 65535 is the upper bound itself and 65536 the first value past it; 99999999999 does not even
    // fit in 32 bits.
    const Case cases[] = {
        {"0", 0u},        {"1001", 1001u},    {"65535", 65535u}, {"65536", std::nullopt},
        {"", std::nullopt}, {" 5", std::nullopt}, {"5 ", std::nullopt}, {"+5", std::nullopt},
        {"-5", std::nullopt}, {"0x10", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDecimal(c.text, 0, 65535), c.value) << c.text;
    // A null pointer is refused like empty text.
    EXPECT_EQ(parseDecimal(nullptr, 0, 10), std::nullopt);
    // A plain number below the lower bound is refused as well.
    EXPECT_EQ(parseDecimal("0", 1, 255), std::nullopt);
}

}  // namespace
}  // namespace zu::comm
