// The emulator's link against a fake host over 127.0.0.1.
#include <gtest/gtest.h>

#include "FakeHost.h"
#include "emulator/ConfigRecord.h"
#include "emulator/Emulator.h"
#include "protocol/Payloads.h"
#include "tests/support/WaitUntil.h"

namespace zu::emu {
namespace {

using proto::FrameType;
using test::FakeHost;
using zu::test::waitUntil;

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

class LinkTest : public ::testing::Test {
protected:
    TerminalOptions options(int number = 7) {
        TerminalOptions o;
        o.number = number;
        o.port = host.port();
        o.reconnectMinMs = 20;
        o.reconnectMaxMs = 200;
        o.refusedRetryMs = 50;
        o.rebootMs = 100;
        return o;
    }

    Terminal& connect(TerminalOptions o) {
        Terminal& t = emulator.add(std::move(o));
        EXPECT_TRUE(waitUntil([&] { return t.state() == TerminalLinkState::Connected; }));
        return t;
    }

    FakeHost host;
    Emulator emulator;  // after the host: stops first
};

TEST_F(LinkTest, SaysHelloFirstAndTakesTheWelcomedSlot) {
    host.welcomeWith(5);
    auto o = options(255);
    o.display = Display::D20x4;
    o.keyboard = Keyboard::Qwerty;
    Terminal& t = connect(o);
    EXPECT_EQ(t.slot(), 5);
    EXPECT_EQ(t.reconnects(), 0);
    const auto bytes = host.bytes(0);
    ASSERT_GE(bytes.size(), 9u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9),
              (std::vector<uint8_t>{0x00, 0x07, 0x01, 0x5A, 0x55, 0x01, 0xFF, 0x02, 0x03}));
}

TEST_F(LinkTest, HostFramesReachThePeripheralsAndTheScaleAnswers) {
    Terminal& t = connect(options());
    host.send(0, FrameType::DisplayText, bytesOf("Ol\xE1"));
    const auto cursor = proto::cursorPayload(7, 39);
    host.send(0, FrameType::Cursor, {cursor.begin(), cursor.end()});
    host.send(0, FrameType::DisplayChar, bytesOf("!"));
    host.send(0, FrameType::Parallel, bytesOf("P"));
    const auto on = proto::i32Payload(51);
    host.send(0, FrameType::Actuate, {on.begin(), on.end()});
    host.send(0, FrameType::SerialData, {5});
    ASSERT_TRUE(waitUntil([&] { return host.count(0, FrameType::Data) == 1; }));
    EXPECT_EQ(t.displayLines(),
              (std::vector<std::string>{"Ol\xE1             ", "               !"}));
    EXPECT_EQ(t.parallelLog(), "P");
    EXPECT_TRUE(t.actuationOn());
    EXPECT_EQ(t.scaleQueries(), 1);
    EXPECT_EQ(t.serialLog(), "\x05");
    EXPECT_EQ(host.frames(0).back().payload, bytesOf("  1.234kg\r\n"));
}

TEST_F(LinkTest, KeysGoAsFramesAndABarcodeAsOneBurst) {
    Terminal& t = emulator.add(options());
    host.stayQuiet();
    t.pressKey('1');  // before the welcome: waits for it
    ASSERT_TRUE(waitUntil([&] { return host.connections() == 1 && !host.frames(0).empty(); }));
    host.send(0, FrameType::Welcome, {1, 0});
    ASSERT_TRUE(waitUntil([&] { return t.state() == TerminalLinkState::Connected; }));
    ASSERT_TRUE(waitUntil([&] { return host.count(0, FrameType::Keys) == 1; }));
    t.typeBarcode("7891234567890");
    ASSERT_TRUE(waitUntil([&] { return host.count(0, FrameType::Keys) == 2; }));
    t.pressKey(13);
    ASSERT_TRUE(waitUntil([&] { return host.count(0, FrameType::Keys) == 3; }));
    std::vector<std::vector<uint8_t>> keys;
    for (const auto& f : host.frames(0))
        if (f.type == FrameType::Keys) keys.push_back(f.payload);
    EXPECT_EQ(keys,
              (std::vector<std::vector<uint8_t>>{bytesOf("1"), bytesOf("7891234567890"), {13}}));
}

TEST_F(LinkTest, DropsASilentHostAndDialsAgain) {
    auto o = options();
    o.heartbeatMs = 150;
    Terminal& t = connect(o);
    // The host never speaks after its welcome: the terminal's heartbeat goes out, and once
    // the idle bound (three intervals) has passed, it dials again.
    ASSERT_TRUE(waitUntil([&] { return host.connections() >= 2; }));
    EXPECT_TRUE(host.ended(0));
    EXPECT_GE(host.count(0, FrameType::Heartbeat), 1);
    EXPECT_GE(t.reconnects(), 1);
}

TEST_F(LinkTest, SendsHeartbeatsWhileTheHostKeepsTheConnection) {
    auto o = options();
    o.heartbeatMs = 200;
    connect(o);
    // The host answers each heartbeat with one of its own, well within the idle bound;
    // the terminal, which has nothing else to send, keeps sending them.
    for (int i = 1; i <= 6; ++i) {
        ASSERT_TRUE(waitUntil([&] { return host.count(0, FrameType::Heartbeat) >= i; }));
        host.send(0, FrameType::Heartbeat);
    }
    EXPECT_EQ(host.connections(), 1);
    EXPECT_FALSE(host.ended(0));
    for (const auto& f : host.frames(0)) {
        if (f.type == FrameType::Heartbeat) {
            EXPECT_TRUE(f.payload.empty());
        }
    }
}

TEST_F(LinkTest, ReconnectsAfterTheHostDrops) {
    Terminal& t = connect(options());
    host.welcomeWith(2);
    host.close(0);
    ASSERT_TRUE(waitUntil([&] { return host.connections() == 2 && t.slot() == 2; }));
    EXPECT_EQ(t.state(), TerminalLinkState::Connected);
    EXPECT_EQ(t.reconnects(), 1);
    EXPECT_EQ(host.frames(1).at(0).type, FrameType::Hello);
    // It also comes back after a drop on its own side.
    t.dropConnection();
    ASSERT_TRUE(waitUntil(
        [&] { return host.connections() == 3 && t.state() == TerminalLinkState::Connected; }));
    EXPECT_TRUE(waitUntil([&] { return host.ended(1); }));
}

TEST_F(LinkTest, RefusedTerminalShowsItAndTriesAgain) {
    host.refuseWith(3);
    Terminal& t = emulator.add(options());
    ASSERT_TRUE(waitUntil([&] { return t.state() == TerminalLinkState::Refused; }));
    EXPECT_EQ(t.refuseReason(), 3);
    EXPECT_EQ(t.slot(), -1);
    host.welcomeWith(4);
    ASSERT_TRUE(waitUntil([&] { return t.state() == TerminalLinkState::Connected; }));
    EXPECT_EQ(t.slot(), 4);
    EXPECT_EQ(t.refuseReason(), 0);
    EXPECT_GE(host.connections(), 2);
}

TEST_F(LinkTest, ProtocolErrorFromTheHostClosesAndRedials) {
    Terminal& t = connect(options());
    host.send(0, {0x00, 0x02, 0x10, 0x41});  // KEYS is never sent by a host
    ASSERT_TRUE(waitUntil([&] { return host.ended(0) && host.connections() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return t.state() == TerminalLinkState::Connected; }));
}

TEST_F(LinkTest, ConfigRequestIsAnsweredWithTheRecord) {
    auto o = options();
    o.config = std::string(200, '\x11');
    o.config[0] = 0;
    Terminal& t = connect(o);
    host.send(0, FrameType::ConfigRequest);
    ASSERT_TRUE(waitUntil([&] { return host.count(0, FrameType::Data) == 1; }));
    EXPECT_EQ(host.frames(0).back().payload, bytesOf(o.config));
    EXPECT_EQ(t.configRecord(), o.config);
}

// The host may close right after the write, or leave the closing to the terminal.
class ConfigWrite : public LinkTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ConfigWrite, IsAppliedAndTheTerminalComesBackWithIt) {
    const bool hostCloses = GetParam();
    Terminal& t = connect(options());
    host.send(0, FrameType::DisplayText, bytesOf("old"));
    std::string written = record::makeDefault(options());
    written[record::kTipoTeclado - 1] = 4;
    written[record::kTipoDisplay - 1] = 1;
    written.resize(190, '\x42');
    host.send(0, FrameType::ConfigAnnounce);
    host.send(0, FrameType::SendData, bytesOf(written));
    if (hostCloses) host.close(0);

    ASSERT_TRUE(waitUntil([&] { return t.configWrites() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return host.ended(0); }));
    ASSERT_TRUE(waitUntil(
        [&] { return host.connections() == 2 && t.state() == TerminalLinkState::Connected; }));
    EXPECT_EQ(t.configRecord(), written);
    EXPECT_EQ(t.lastConfigWrite(), written);
    EXPECT_EQ(t.display(), Display::D40x2);
    EXPECT_EQ(t.keyboard(), Keyboard::Ps2);
    EXPECT_EQ(t.displayLines(), std::vector<std::string>(2, std::string(40, ' ')));
    // The new hello carries the new kinds.
    const auto hello = host.frames(1).at(0);
    EXPECT_EQ(hello.type, FrameType::Hello);
    EXPECT_EQ(hello.payload, (std::vector<uint8_t>{'Z', 'U', 1, 7, 1, 4}));
    // And a request now returns what was written.
    host.send(1, FrameType::ConfigRequest);
    ASSERT_TRUE(waitUntil([&] { return host.count(1, FrameType::Data) == 1; }));
    EXPECT_EQ(host.frames(1).back().payload, bytesOf(written));
}

INSTANTIATE_TEST_SUITE_P(WhoCloses, ConfigWrite, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Host" : "Terminal"; });

TEST_F(LinkTest, RebootingIsVisibleBeforeTheTerminalDialsAgain) {
    auto o = options();
    o.rebootMs = 2000;  // long enough to be seen; the test does not wait it out
    Terminal& t = connect(o);
    host.send(0, FrameType::ConfigAnnounce);
    host.send(0, FrameType::SendData, bytesOf(std::string(183, '\0')));
    ASSERT_TRUE(waitUntil([&] { return t.state() == TerminalLinkState::Rebooting; }));
    EXPECT_EQ(t.slot(), -1);
    EXPECT_EQ(host.connections(), 1);
}

TEST_F(LinkTest, ManyTerminalsInOneEmulatorAndACleanStop) {
    std::vector<Terminal*> terminals;
    terminals.reserve(20);
    for (int i = 0; i < 20; ++i) terminals.push_back(&emulator.add(options(i)));
    ASSERT_TRUE(waitUntil([&] {
        for (auto* t : terminals)
            if (t->state() != TerminalLinkState::Connected) return false;
        return true;
    }));
    EXPECT_EQ(host.connections(), 20);
    EXPECT_EQ(emulator.terminals().size(), 20u);
    for (auto* t : terminals) t->typeBarcode("42");
    ASSERT_TRUE(waitUntil([&] {
        for (int c = 0; c < 20; ++c)
            if (host.count(c, FrameType::Keys) != 1) return false;
        return true;
    }));
}

TEST(EmulatorLifetime, StopsWhileDialingANonListeningPort) {
    uint16_t port;
    {
        // A port that was just free: nothing listens there now.
        asio::io_context io;
        asio::ip::tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 0});
        port = a.local_endpoint().port();
    }
    Emulator emulator;
    TerminalOptions o;
    o.port = port;
    o.reconnectMinMs = 5;
    o.reconnectMaxMs = 20;
    Terminal& t = emulator.add(o);
    EXPECT_TRUE(waitUntil([&] { return t.reconnects() >= 3; }));
    EXPECT_NE(t.state(), TerminalLinkState::Connected);
    EXPECT_THROW(emulator.add(TerminalOptions{.number = 300}), std::invalid_argument);
}

}  // namespace
}  // namespace zu::emu
