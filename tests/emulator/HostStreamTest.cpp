#include <gtest/gtest.h>

#include "emulator/HostStream.h"
#include "protocol/Liveness.h"
#include "protocol/Payloads.h"

namespace zu::emu {
namespace {

using Bytes = std::vector<uint8_t>;
using proto::FrameType;

Bytes hex(std::initializer_list<int> values) { return Bytes(values.begin(), values.end()); }

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kWelcomeSlot3 = hex({0x00, 0x03, 0x81, 0x01, 0x03});

TEST(HostStream, HelloMatchesTheProtocolVectors) {
    EXPECT_EQ(HostStream::hello(7, Display::D16x2, Keyboard::Keys16),
              hex({0x00, 0x07, 0x01, 0x5A, 0x55, 0x01, 0x07, 0x00, 0x00}));
    EXPECT_EQ(HostStream::hello(255, Display::D20x4, Keyboard::Qwerty),
              hex({0x00, 0x07, 0x01, 0x5A, 0x55, 0x01, 0xFF, 0x02, 0x03}));
}

class HostStreamTest : public ::testing::Test {
protected:
    HostStream::Result feed(const Bytes& bytes) {
        HostStream::Result result;
        stream.receive(bytes, result);
        return result;
    }

    TerminalOptions options;
    TerminalDevice device{options};
    HostStream stream{device};
};

TEST_F(HostStreamTest, WelcomeGivesTheSlotEvenByteByByte) {
    const Bytes bytes = kWelcomeSlot3 + hex({0x00, 0x04, 0xA0, 0x4F, 0x6C, 0xE1});
    std::optional<uint8_t> slot;
    for (uint8_t b : bytes) {
        const auto r = feed({b});
        ASSERT_FALSE(r.finished());
        if (r.welcomedSlot) slot = r.welcomedSlot;
    }
    EXPECT_EQ(slot, 3);
    EXPECT_TRUE(stream.welcomed());
    EXPECT_EQ(stream.slot(), 3);
    EXPECT_EQ(device.screen().lines()[0].substr(0, 3), "Ol\xE1");
}

TEST_F(HostStreamTest, RefuseGivesTheReasonAndEndsTheStream) {
    const auto r = feed(hex({0x00, 0x02, 0x82, 0x02, 0x00, 0x01, 0xA2}));
    EXPECT_EQ(r.refuseReason, 2);
    EXPECT_TRUE(r.finished());
    EXPECT_FALSE(stream.welcomed());
    EXPECT_TRUE(feed(kWelcomeSlot3).welcomedSlot == std::nullopt);  // nothing read after it
}

TEST_F(HostStreamTest, ProtocolErrorsCloseTheConnection) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"length 0", kWelcomeSlot3 + hex({0x00, 0x00})},
        {"length above 1024", kWelcomeSlot3 + hex({0x04, 0x01, 0xA0})},
        {"unknown type", kWelcomeSlot3 + hex({0x00, 0x01, 0x55})},
        {"terminal-to-host type", kWelcomeSlot3 + hex({0x00, 0x02, 0x10, 0x41})},
        {"ACTUATE with 3 bytes", kWelcomeSlot3 + hex({0x00, 0x04, 0xA8, 0x00, 0x00, 0x33})},
        {"CURSOR with 4 bytes", kWelcomeSlot3 + hex({0x00, 0x05, 0xA3, 0, 0, 0, 1})},
        {"display frame before WELCOME", hex({0x00, 0x01, 0xA2})},
        {"second WELCOME", kWelcomeSlot3 + kWelcomeSlot3},
        {"WELCOME for version 2", hex({0x00, 0x03, 0x81, 0x02, 0x00})},
        {"REFUSE after WELCOME", kWelcomeSlot3 + hex({0x00, 0x02, 0x82, 0x03})},
    };
    for (const auto& c : cases) {
        TerminalDevice d(options);
        HostStream s(d);
        HostStream::Result r;
        s.receive(c.bytes, r);
        EXPECT_TRUE(r.protocolError) << c.what;
        // Frames after the fault are not handled.
        HostStream::Result after;
        s.receive(hex({0x00, 0x02, 0xA0, 0x41}), after);
        EXPECT_EQ(d.screen().lines()[0][0], ' ') << c.what;
    }
}

TEST_F(HostStreamTest, HeartbeatIsAcceptedBeforeAndAfterWelcome) {
    const Bytes heartbeat = hex({0x00, 0x01, 0x02});
    EXPECT_FALSE(feed(heartbeat).finished());
    EXPECT_FALSE(feed(kWelcomeSlot3 + heartbeat + heartbeat).finished());
}

TEST_F(HostStreamTest, RepliesComeOutInOrderAndAConfigWriteEndsTheStream) {
    feed(kWelcomeSlot3);
    std::string record(183, '\x00');
    record[1] = 1;  // 40x2
    Bytes write = hex({0x00, 0x01, 0xB1, 0x00, 0xB8, 0xB2});
    write.insert(write.end(), record.begin(), record.end());
    const auto r = feed(hex({0x00, 0x01, 0xB0, 0x00, 0x02, 0xA6, 0x05}) + write +
                        hex({0x00, 0x02, 0xA0, 0x41}));
    EXPECT_TRUE(r.configWritten);
    EXPECT_TRUE(r.finished());
    // The reply: the old record, then the weight.
    ASSERT_GE(r.reply.size(), 3u + 183u);
    EXPECT_EQ(r.reply[0], 0x00);
    EXPECT_EQ(r.reply[1], 184);
    EXPECT_EQ(r.reply[2], 0x11);
    EXPECT_EQ(r.reply[3 + 1], 0);  // 16x2 before the write
    EXPECT_EQ(device.display(), Display::D40x2);
    EXPECT_EQ(device.screen().lines()[0][0], ' ');  // the frame after the write was not run
}

// --- Heartbeat timing -----------------------------------------------------------------------

TEST(Liveness, HeartbeatAfterOneIdleIntervalAndDeadAfterThree) {
    using namespace std::chrono_literals;
    using proto::Liveness;
    const Liveness::Clock::time_point t0{};
    Liveness live(100ms);
    live.start(t0);
    EXPECT_FALSE(live.heartbeatDue(t0 + 99ms));
    EXPECT_TRUE(live.heartbeatDue(t0 + 100ms));
    EXPECT_EQ(live.nextCheck(), t0 + 100ms);
    live.sent(t0 + 100ms);
    EXPECT_FALSE(live.heartbeatDue(t0 + 150ms));
    EXPECT_EQ(live.nextCheck(), t0 + 200ms);
    EXPECT_FALSE(live.peerSilent(t0 + 299ms));
    EXPECT_TRUE(live.peerSilent(t0 + 300ms));
    live.received(t0 + 250ms);
    EXPECT_FALSE(live.peerSilent(t0 + 549ms));
    EXPECT_TRUE(live.peerSilent(t0 + 550ms));
    live.sent(t0 + 540ms);
    EXPECT_EQ(live.nextCheck(), t0 + 550ms);  // the idle bound comes first
}

}  // namespace
}  // namespace zu::emu
