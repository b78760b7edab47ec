// Fixed-layout payloads: hello, welcome, refuse, i32 and cursor.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "protocol/Payloads.h"

namespace zu::proto {
namespace {

TEST(Payloads, HelloRoundTripsAndRejectsBadShapes) {
    const Hello hello{1, 200, 1, 4};
    const auto bytes = helloPayload(hello);
    EXPECT_EQ(parseHello(bytes), hello);
    EXPECT_TRUE(hasKnownTypes(hello));

    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {'Z', 'U', 1, 7, 0},
        {'Z', 'U', 1, 7, 0, 0, 0},
        {'Z', 'V', 1, 7, 0, 0},
        {'z', 'U', 1, 7, 0, 0},
    };
    for (const auto& b : bad) EXPECT_FALSE(parseHello(b).has_value()) << b.size();

    // Another version still parses: the host answers it with REFUSE 1 rather than "bad hello".
    const std::vector<uint8_t> v2{'Z', 'U', 2, 7, 0, 0};
    ASSERT_TRUE(parseHello(v2).has_value());
    EXPECT_EQ(parseHello(v2)->version, 2);
}

TEST(Payloads, HelloTypesOutsideTheTablesAreUnknown) {
    EXPECT_TRUE(hasKnownTypes(Hello{1, 0, kMaxDisplayType, kMaxKeyboardType}));
    EXPECT_FALSE(hasKnownTypes(Hello{1, 0, kMaxDisplayType + 1, 0}));
    EXPECT_FALSE(hasKnownTypes(Hello{1, 0, 0, kMaxKeyboardType + 1}));
}

TEST(Payloads, WelcomeAndRefuse) {
    EXPECT_EQ(welcomePayload(Welcome{1, 31}), (std::array<uint8_t, 2>{1, 31}));
    EXPECT_EQ(parseWelcome(std::vector<uint8_t>{1, 31}), (Welcome{1, 31}));
    EXPECT_FALSE(parseWelcome(std::vector<uint8_t>{1}).has_value());

    EXPECT_EQ(refusePayload(RefuseReason::NoFreeSlot), (std::array<uint8_t, 1>{3}));
    EXPECT_EQ(parseRefuse(std::vector<uint8_t>{4}), 4);
    EXPECT_FALSE(parseRefuse(std::vector<uint8_t>{}).has_value());
}

TEST(Payloads, I32IsBigEndianTwosComplement) {
    struct Case {
        int32_t value;
        std::array<uint8_t, 4> bytes;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0}},
        {51, {0, 0, 0, 0x33}},
        {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x12345678, {0x12, 0x34, 0x56, 0x78}},
        {INT32_MIN, {0x80, 0, 0, 0}},
        {INT32_MAX, {0x7F, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(i32Payload(c.value), c.bytes) << c.value;
        EXPECT_EQ(parseI32(c.bytes), c.value);
    }
    EXPECT_FALSE(parseI32(std::vector<uint8_t>{0, 0, 0}).has_value());
}

TEST(Payloads, CursorIsLineThenColumn) {
    const auto bytes = cursorPayload(-2, 300);
    EXPECT_EQ(bytes, (std::array<uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0x01, 0x2C}));
    EXPECT_EQ(parseCursor(bytes), (CursorPosition{-2, 300}));
    EXPECT_FALSE(parseCursor(std::vector<uint8_t>(7)).has_value());
}

}  // namespace
}  // namespace zu::proto
