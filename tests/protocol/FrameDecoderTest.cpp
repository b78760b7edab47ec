// Framing of a byte stream: lengths at the limits, partial frames, errors.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "protocol/Frame.h"
#include "protocol/FrameDecoder.h"

namespace zu::proto {
namespace {

using Result = FrameDecoder::Result;

TEST(FrameDecoder, LengthAtTheLimitsDecodes) {
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, kMaxPayload - 1, kMaxPayload}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> payload(size);
        // Neighbouring bytes differ, so a lost or shifted byte shows up in the comparison.
        for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<uint8_t>(i * 7);
        const auto bytes = encodeFrame(FrameType::Data, payload);
        // Two bytes of length and one of type come before the payload.
        ASSERT_EQ(bytes.size(), size + 3);
        FrameDecoder decoder;
        decoder.feed(bytes);
        Frame frame;
        ASSERT_EQ(decoder.next(frame), Result::Complete);
        EXPECT_EQ(frame.type, FrameType::Data);
        EXPECT_EQ(frame.payload, payload);
    }
}

TEST(FrameDecoder, BadLengthIsAnErrorThatStays) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The length is two bytes, high byte first, and counts the type byte: 04 01 is 4 * 256 + 1 =
    // 1025, and 0 leaves no room for a type. In the last row 00 01 02 is a whole frame without
    // payload, 00 00 the bad length, and the frame after it must not come out.
    const Case cases[] = {
        {"length 0", {0x00, 0x00}},
        {"length 1025", {0x04, 0x01, 0x11}},
        {"length 65535", {0xFF, 0xFF}},
        {"good frame then length 0", {0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x01, 0x02}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameDecoder decoder;
        decoder.feed(c.bytes);
        Frame frame;
        Result r;
        int good = 0;
        while ((r = decoder.next(frame)) == Result::Complete) ++good;
        EXPECT_EQ(r, Result::Error);
        EXPECT_TRUE(decoder.failed());
        // A valid frame after the error is not returned: the stream has lost its framing.
        decoder.feed(encodeFrame(FrameType::Heartbeat));
        EXPECT_EQ(decoder.next(frame), Result::Error);
        // The expected count hangs on the row's name: only a name that starts with "good" has a
        // frame before the error.
        EXPECT_EQ(good, std::string(c.name).starts_with("good") ? 1 : 0);
    }
}

TEST(FrameDecoder, ErrorIsReportedAsSoonAsTheLengthIsKnown) {
    // A peer announcing an oversized frame must not make the decoder wait for its body.
    FrameDecoder decoder;
    // Half of the length field: nothing can be judged yet.
    decoder.feed(std::vector<uint8_t>{0x04});
    Frame frame;
    EXPECT_EQ(decoder.next(frame), Result::Incomplete);
    decoder.feed(std::vector<uint8_t>{0x01});
    EXPECT_EQ(decoder.next(frame), Result::Error);
}

TEST(FrameDecoder, PartialFrameWaitsAndKeepsItsBytes) {
    // Three payload bytes make a frame of 6. The first 5 are fed one at a time and pending()
    // climbs from 1 to 5, as an incomplete frame consumes nothing; the sixth completes it and
    // leaves 0.
    const auto bytes = encodeFrame(FrameType::Keys, std::vector<uint8_t>{'1', '2', '3'});
    FrameDecoder decoder;
    Frame frame;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        decoder.feed(std::span<const uint8_t>(&bytes[i], 1));
        EXPECT_EQ(decoder.next(frame), Result::Incomplete) << i;
        EXPECT_EQ(decoder.pending(), i + 1);
    }
    decoder.feed(std::span<const uint8_t>(&bytes.back(), 1));
    ASSERT_EQ(decoder.next(frame), Result::Complete);
    EXPECT_EQ(frame.payload, (std::vector<uint8_t>{'1', '2', '3'}));
    EXPECT_EQ(decoder.pending(), 0u);
}

TEST(FrameDecoder, RandomFramesSurviveRandomSplits) {
    // The fixed seed gives the same frames and splits on every run, so a failure can be repeated.
    std::mt19937 rng(12345);
    std::vector<Frame> sent;
    std::vector<uint8_t> stream;
    for (int i = 0; i < 300; ++i) {
        Frame f;
        // Any byte may be the type, named in FrameType or not; the decoder has to hand it on.
        f.type = static_cast<FrameType>(rng() & 0xFF);
        // The + 1 lets the full kMaxPayload occur as well as 0.
        f.payload.resize(rng() % (kMaxPayload + 1));
        for (auto& b : f.payload) b = static_cast<uint8_t>(rng());
        appendFrame(stream, f.type, f.payload);
        sent.push_back(std::move(f));
    }
    FrameDecoder decoder;
    std::vector<Frame> got;
    std::size_t pos = 0;
    while (pos < stream.size()) {
        // At least 1 byte, so the loop moves on, and never more than is left. A piece can end
        // inside a length field or hold several frames, so the decoder is drained after each one.
        const std::size_t n = std::min<std::size_t>(1 + rng() % 3000, stream.size() - pos);
        decoder.feed(std::span<const uint8_t>(stream).subspan(pos, n));
        pos += n;
        Frame frame;
        while (decoder.next(frame) == Result::Complete) got.push_back(frame);
    }
    EXPECT_FALSE(decoder.failed());
    EXPECT_EQ(got, sent);
}

TEST(FrameDecoder, ResetStartsAfresh) {
    FrameDecoder decoder;
    decoder.feed(std::vector<uint8_t>{0x00, 0x00});
    Frame frame;
    ASSERT_EQ(decoder.next(frame), Result::Error);
    // The bad 00 00 must go along with the error: left in the buffer, it would be read ahead of
    // the heartbeat and fail again.
    decoder.reset();
    EXPECT_FALSE(decoder.failed());
    decoder.feed(encodeFrame(FrameType::Heartbeat));
    EXPECT_EQ(decoder.next(frame), Result::Complete);
}

TEST(FrameEncoder, PayloadLongerThanTheLimitIsRejected) {
    // A byte already in the buffer, to show that a refused frame leaves the earlier content as it
    // was, with no half-written header behind it.
    std::vector<uint8_t> out{0xAA};
    EXPECT_THROW(appendFrame(out, FrameType::Data, std::vector<uint8_t>(kMaxPayload + 1)),
                 std::length_error);
    EXPECT_EQ(out, std::vector<uint8_t>{0xAA});
}

TEST(FrameEncoder, SplitFramesCarryTheBytesInOrder) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> frameSizes;
    };
    // No bytes still make one empty frame, while exactly kMaxPayload bytes make one frame with no
    // empty one after it. For 3000 the last frame takes what two full ones leave.
    const Case cases[] = {
        {0, {0}},
        {1, {1}},
        {kMaxPayload, {kMaxPayload}},
        {kMaxPayload + 1, {kMaxPayload, 1}},
        {3000, {kMaxPayload, kMaxPayload, 3000 - 2 * kMaxPayload}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> bytes(c.size);
        for (std::size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<uint8_t>(i);
        std::vector<uint8_t> stream;
        appendSplitFrames(stream, FrameType::SerialData, bytes);

        FrameDecoder decoder;
        decoder.feed(stream);
        Frame frame;
        std::vector<uint8_t> joined;
        std::vector<std::size_t> sizes;
        while (decoder.next(frame) == Result::Complete) {
            EXPECT_EQ(frame.type, FrameType::SerialData);
            sizes.push_back(frame.payload.size());
            joined.insert(joined.end(), frame.payload.begin(), frame.payload.end());
        }
        EXPECT_EQ(sizes, c.frameSizes);
        EXPECT_EQ(joined, bytes);
    }
}

}  // namespace
}  // namespace zu::proto
