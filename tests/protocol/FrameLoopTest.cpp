// The reading loop both ends share: frames handed on in order, across pieces, until the
// handler stops or the framing breaks.
#include <gtest/gtest.h>

#include <vector>

#include "protocol/Frame.h"
#include "protocol/FrameLoop.h"

namespace zu::proto {
namespace {

std::vector<uint8_t> threeFrames() {
    std::vector<uint8_t> bytes;
    for (uint8_t key : {uint8_t{'A'}, uint8_t{'B'}, uint8_t{'C'}}) {
        const auto frame = encodeFrame(FrameType::Keys, std::vector<uint8_t>{key});
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

TEST(FrameLoop, HandsEveryWholeFrameOnInOrderAcrossPieces) {
    const auto bytes = threeFrames();  // 4 bytes each
    FrameDecoder decoder;
    std::vector<uint8_t> keys;
    auto collect = [&](const Frame& frame) {
        keys.push_back(frame.payload.at(0));
        return true;
    };
    const std::span<const uint8_t> all(bytes);
    EXPECT_EQ(readFrames(decoder, all.subspan(0, 6), collect), FrameRun::Drained);
    EXPECT_EQ(keys, std::vector<uint8_t>{'A'});
    EXPECT_EQ(decoder.pending(), 2u);  // half of the second frame waits
    EXPECT_EQ(readFrames(decoder, all.subspan(6), collect), FrameRun::Drained);
    EXPECT_EQ(keys, (std::vector<uint8_t>{'A', 'B', 'C'}));
    EXPECT_EQ(decoder.pending(), 0u);
}

TEST(FrameLoop, StopsWhenTheHandlerSaysSoAndLeavesTheRestUnread) {
    const auto bytes = threeFrames();
    FrameDecoder decoder;
    int handled = 0;
    const auto run = readFrames(decoder, bytes, [&](const Frame&) { return ++handled < 2; });
    EXPECT_EQ(run, FrameRun::Stopped);
    EXPECT_EQ(handled, 2);
    EXPECT_EQ(decoder.pending(), 4u);  // the third frame was not taken
}

TEST(FrameLoop, BadLengthEndsTheRunAfterTheFramesBeforeIt) {
    auto bytes = threeFrames();
    bytes.insert(bytes.begin() + 4, {0x00, 0x00});  // a zero length after the first frame
    FrameDecoder decoder;
    int handled = 0;
    const auto run = readFrames(decoder, bytes, [&](const Frame&) { return ++handled > 0; });
    EXPECT_EQ(run, FrameRun::BadFraming);
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(decoder.failed());
}

}  // namespace
}  // namespace zu::proto
