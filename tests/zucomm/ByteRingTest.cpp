// The fixed-capacity byte queue behind each terminal's keys and received bytes.
#include <gtest/gtest.h>

#include <vector>

#include "zucomm/ByteRing.h"

namespace zu::comm {
namespace {

TEST(ByteRing, KeepsOrderAcrossTheWrapAndRefusesWhatDoesNotFit) {
    ByteRing ring;
    ring.allocate(10);
    std::vector<uint8_t> out(10);
    uint8_t next = 0, expected = 0;
    // Push and pop uneven amounts many times so the ends wrap at every offset.
    for (int round = 0; round < 50; ++round) {
        std::vector<uint8_t> in(static_cast<std::size_t>(round % 7 + 1));
        for (auto& b : in) b = next++;
        if (!ring.push(in)) {
            next = static_cast<uint8_t>(next - in.size());
            EXPECT_GT(ring.size() + in.size(), 10u);
        }
        const std::size_t n = ring.pop(out.data(), static_cast<std::size_t>(round % 5));
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(out[i], expected++) << round;
    }
    const std::size_t rest = ring.pop(out.data(), 10);
    for (std::size_t i = 0; i < rest; ++i) EXPECT_EQ(out[i], expected++);
    EXPECT_EQ(expected, next);
    EXPECT_TRUE(ring.empty());
}

TEST(ByteRing, FillsExactlyToCapacity) {
    ByteRing ring;
    ring.allocate(4);
    EXPECT_TRUE(ring.push(std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(ring.push(std::vector<uint8_t>{4, 5}));
    EXPECT_EQ(ring.size(), 3u);  // a refused push adds nothing
    EXPECT_TRUE(ring.push(std::vector<uint8_t>{4}));
    uint8_t out[4];
    EXPECT_EQ(ring.pop(out, 8), 4u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    ring.push(std::vector<uint8_t>{9});
    ring.clear();
    EXPECT_EQ(ring.pop(out, 4), 0u);
}

}  // namespace
}  // namespace zu::comm
