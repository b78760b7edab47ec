// The byte examples of docs/protocol.md, checked in both directions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/Frame.h"
#include "protocol/FrameDecoder.h"
#include "protocol/Payloads.h"

namespace zu::proto {
namespace {

struct Vector {
    const char* name;
    FrameType type;
    std::vector<uint8_t> payload;
    Direction from;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> helloBytes(uint8_t terminal, uint8_t display, uint8_t keyboard) {
    const auto p = helloPayload(Hello{kVersion, terminal, display, keyboard});
    return {p.begin(), p.end()};
}

std::vector<uint8_t> i32Bytes(int32_t v) {
    const auto p = i32Payload(v);
    return {p.begin(), p.end()};
}

const std::vector<Vector>& vectors() {
    using D = Direction;
    static const std::vector<Vector> table = {
        {"HELLO terminal 7, 16x2, 16 keys",
         FrameType::Hello,
         helloBytes(7, 0, 0),
         D::TerminalToHost,
         {0x00, 0x07, 0x01, 0x5A, 0x55, 0x01, 0x07, 0x00, 0x00}},
        {"HELLO terminal 255, 20x4, QWERTY",
         FrameType::Hello,
         helloBytes(255, 2, 3),
         D::TerminalToHost,
         {0x00, 0x07, 0x01, 0x5A, 0x55, 0x01, 0xFF, 0x02, 0x03}},
        {"WELCOME version 1, slot 0",
         FrameType::Welcome,
         {0x01, 0x00},
         D::HostToTerminal,
         {0x00, 0x03, 0x81, 0x01, 0x00}},
        {"REFUSE number held elsewhere",
         FrameType::Refuse,
         {0x02},
         D::HostToTerminal,
         {0x00, 0x02, 0x82, 0x02}},
        {"HEARTBEAT", FrameType::Heartbeat, {}, D::TerminalToHost, {0x00, 0x01, 0x02}},
        {"KEYS A", FrameType::Keys, {'A'}, D::TerminalToHost, {0x00, 0x02, 0x10, 0x41}},
        {"KEYS barcode 789",
         FrameType::Keys,
         {'7', '8', '9'},
         D::TerminalToHost,
         {0x00, 0x04, 0x10, 0x37, 0x38, 0x39}},
        {"DATA 00 FF 10",
         FrameType::Data,
         {0x00, 0xFF, 0x10},
         D::TerminalToHost,
         {0x00, 0x04, 0x11, 0x00, 0xFF, 0x10}},
        {"DISPLAY_TEXT Ola (Windows-1252)",
         FrameType::DisplayText,
         {'O', 'l', 0xE1},
         D::HostToTerminal,
         {0x00, 0x04, 0xA0, 0x4F, 0x6C, 0xE1}},
        {"DISPLAY_TEXT empty", FrameType::DisplayText, {}, D::HostToTerminal, {0x00, 0x01, 0xA0}},
        {"DISPLAY_CHAR c cedilla",
         FrameType::DisplayChar,
         {0xE7},
         D::HostToTerminal,
         {0x00, 0x02, 0xA1, 0xE7}},
        {"DISPLAY_CLEAR", FrameType::DisplayClear, {}, D::HostToTerminal, {0x00, 0x01, 0xA2}},
        {"CURSOR line 7, column 39",
         FrameType::Cursor,
         [] {
             const auto p = cursorPayload(7, 39);
             return std::vector<uint8_t>(p.begin(), p.end());
         }(),
         D::HostToTerminal,
         {0x00, 0x09, 0xA3, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x27}},
        {"SERIAL_OPEN mode 0",
         FrameType::SerialOpen,
         i32Bytes(0),
         D::HostToTerminal,
         {0x00, 0x05, 0xA4, 0x00, 0x00, 0x00, 0x00}},
        {"SERIAL_DATA CR",
         FrameType::SerialData,
         {0x0D},
         D::HostToTerminal,
         {0x00, 0x02, 0xA6, 0x0D}},
        {"PARALLEL A", FrameType::Parallel, {'A'}, D::HostToTerminal, {0x00, 0x02, 0xA7, 0x41}},
        {"ACTUATE 51",
         FrameType::Actuate,
         i32Bytes(51),
         D::HostToTerminal,
         {0x00, 0x05, 0xA8, 0x00, 0x00, 0x00, 0x33}},
        {"CONFIG_REQUEST", FrameType::ConfigRequest, {}, D::HostToTerminal, {0x00, 0x01, 0xB0}},
        {"CONFIG_ANNOUNCE", FrameType::ConfigAnnounce, {}, D::HostToTerminal, {0x00, 0x01, 0xB1}},
        {"SEND_DATA 01 02",
         FrameType::SendData,
         {0x01, 0x02},
         D::HostToTerminal,
         {0x00, 0x03, 0xB2, 0x01, 0x02}},
    };
    return table;
}

TEST(FrameVectors, EncodeGivesTheDocumentedBytes) {
    for (const auto& v : vectors()) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(encodeFrame(v.type, v.payload), v.bytes);
    }
}

TEST(FrameVectors, DecodeGivesTheFrameAndItIsValidForItsDirection) {
    for (const auto& v : vectors()) {
        SCOPED_TRACE(v.name);
        FrameDecoder decoder;
        decoder.feed(v.bytes);
        Frame frame;
        ASSERT_EQ(decoder.next(frame), FrameDecoder::Result::Complete);
        EXPECT_EQ(frame, (Frame{v.type, v.payload}));
        EXPECT_EQ(decoder.next(frame), FrameDecoder::Result::Incomplete);
        EXPECT_EQ(decoder.pending(), 0u);
        EXPECT_EQ(validateFrame(frame, v.from), FrameCheck::Ok);
    }
}

TEST(FrameVectors, AllVectorsInOneStreamDecodeInOrderWhateverTheSplit) {
    std::vector<uint8_t> stream;
    for (const auto& v : vectors()) stream.insert(stream.end(), v.bytes.begin(), v.bytes.end());

    for (std::size_t chunk : {1u, 2u, 3u, 5u, 7u, 13u, 64u, 1000u}) {
        SCOPED_TRACE(chunk);
        FrameDecoder decoder;
        std::vector<Frame> frames;
        for (std::size_t pos = 0; pos < stream.size(); pos += chunk) {
            const std::size_t n = std::min(chunk, stream.size() - pos);
            decoder.feed(std::span<const uint8_t>(stream).subspan(pos, n));
            Frame frame;
            FrameDecoder::Result r;
            while ((r = decoder.next(frame)) == FrameDecoder::Result::Complete)
                frames.push_back(frame);
            ASSERT_EQ(r, FrameDecoder::Result::Incomplete);
        }
        ASSERT_EQ(frames.size(), vectors().size());
        for (std::size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i], (Frame{vectors()[i].type, vectors()[i].payload}))
                << vectors()[i].name;
    }
}

}  // namespace
}  // namespace zu::proto
