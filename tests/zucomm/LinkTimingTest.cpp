// Heartbeats and the hello and idle bounds, with short timing settings.
#include "LinkFixture.h"

namespace zu::test {
namespace {

TEST_F(LinkTest, SilentTerminalGetsHeartbeatsThenLosesItsSlot) {
    open({.heartbeatMs = "50"});  // idle bound 150 ms
    TestPeer alive, silent;
    ASSERT_EQ(join(alive, 1), 0);
    ASSERT_EQ(join(silent, 2), 1);

    // The live terminal answers every heartbeat; it keeps its slot across many idle bounds
    // while the silent one is dropped.
    int heartbeats = 0;
    while (heartbeats < 10) {
        const auto frame = alive.nextFrame(3s, true);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->type, proto::FrameType::Heartbeat);
        ++heartbeats;
        ASSERT_TRUE(alive.sendFrame(proto::FrameType::Heartbeat));
        ASSERT_EQ(idInfo(0), "1");
    }
    const auto first = silent.nextFrame(3s, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, proto::FrameType::Heartbeat);
    EXPECT_TRUE(silent.waitClosed());
    EXPECT_TRUE(waitUntil([] { return idInfo(1).empty(); }));
    EXPECT_EQ(atvInfo(), "1");
    EXPECT_TRUE(stillWorks(alive, 1));
}

TEST_F(LinkTest, NoHelloInTimeIsDropped) {
    open({.helloMs = "200"});
    TestPeer good, mute, slow;
    ASSERT_EQ(join(good, 1), 0);
    ASSERT_TRUE(mute.connect(m_port));

    // Slowloris: a hello one byte at a time, each byte well inside the bound, the whole far
    // beyond it. The bound counts from the connect, not from the last byte.
    ASSERT_TRUE(slow.connect(m_port));
    const auto hello =
        proto::encodeFrame(proto::FrameType::Hello, proto::helloPayload({1, 2, 0, 0}));
    std::size_t sent = 0;
    while (sent < hello.size() && !slow.closedByHost()) {
        slow.sendBytes(std::span(hello).subspan(sent, 1));
        ++sent;
        slow.waitClosed(60ms);
    }
    EXPECT_TRUE(slow.closedByHost());
    EXPECT_LT(sent, hello.size());
    EXPECT_TRUE(mute.waitClosed());
    EXPECT_EQ(atvInfo(), "1");
    EXPECT_TRUE(stillWorks(good, 1));
}

}  // namespace
}  // namespace zu::test
