// A terminal number stays with the address it came from, and how many slots one address may
// hold.
#include <chrono>

#include "LinkFixture.h"

namespace zu::test {
namespace {

using Clock = std::chrono::steady_clock;

// A hello for the number from the address; the REFUSE reason, 0 for a WELCOME, -1 otherwise.
int answerTo(uint16_t port, uint8_t terminal, const char* address, TestPeer& peer) {
    if (!peer.connect(port, address) || !peer.sendHello(terminal)) return -1;
    const auto frame = peer.nextFrame();
    if (!frame) return -1;
    if (frame->type == proto::FrameType::Welcome) return 0;
    if (frame->type != proto::FrameType::Refuse) return -1;
    return proto::parseRefuse(frame->payload).value_or(-1);
}

TEST_F(LinkTest, AnEndedTerminalsNumberIsRefusedToAnotherAddress) {
    struct Case {
        const char* name;
        bool keysWaiting;  // the slot stays in grace
        bool reset;
    };
    const Case cases[] = {
        {"hang-up, nothing waiting: the slot is free", false, false},
        {"reset, keys waiting: the slot is in grace", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open({.graceMs = "60000"});
        TestPeer terminal, intruder, back;
        ASSERT_EQ(join(terminal, 7), 0);
        if (c.keysWaiting) {
            ASSERT_TRUE(terminal.sendKeys("ab"));
            ASSERT_TRUE(waitUntil([] { return ZuGet(7) == 'a'; }));
        }
        if (c.reset)
            terminal.reset();
        else
            terminal.close();
        ASSERT_TRUE(waitUntil([] { return atvInfo() == "0"; }));
        EXPECT_EQ(idInfo(0), c.keysWaiting ? "7" : "");

        // The link does not hand the number, nor what waits under it, to another address...
        EXPECT_EQ(answerTo(m_port, 7, "127.0.0.2", intruder), 2);
        EXPECT_TRUE(intruder.waitClosed());
        EXPECT_EQ(atvInfo(), "0");
        // ...and gives it back to its own at once, with what waits.
        EXPECT_EQ(join(back, 7), 0);
        EXPECT_EQ(ipInfo(0), "127.0.0.1");
        if (c.keysWaiting) {
            EXPECT_EQ(ZuGet(7), 'b');
        }
        EXPECT_TRUE(stillWorks(back, 7));
        ZuClose();
    }
}

TEST_F(LinkTest, ACommandForTheNumberNeverReachesTheIntruder) {
    open();
    TestPeer terminal, intruder;
    ASSERT_EQ(join(terminal, 7), 0);
    terminal.close();
    ASSERT_TRUE(waitUntil([] { return atvInfo() == "0"; }));
    EXPECT_EQ(answerTo(m_port, 7, "127.0.0.2", intruder), 2);
    // A configuration write for terminal 7 finds nobody.
    EXPECT_EQ(ZuSset(7), 0);
    const uint8_t record[] = {3, 'p', 'w', 'd'};
    EXPECT_EQ(ZuSend(7, record, sizeof record), 0);
    EXPECT_TRUE(intruder.waitClosed());
}

TEST_F(LinkTest, ApagainfoLetsTheNumberComeBackFromANewAddress) {
    open();
    TestPeer terminal, moved;
    ASSERT_EQ(join(terminal, 7), 0);
    // After a configuration write the tool lets the terminal go; it may come back elsewhere.
    EXPECT_EQ(ZuApagainfo(7), 1);
    EXPECT_TRUE(terminal.waitClosed());
    EXPECT_EQ(join(moved, 7, "127.0.0.2"), 0);
    EXPECT_EQ(ipInfo(0), "127.0.0.2");
    EXPECT_TRUE(stillWorks(moved, 7));
}

TEST_F(LinkTest, AnotherAddressGetsTheNumberOnceTheRebindBoundHasRunOut) {
    constexpr auto kRebind = std::chrono::milliseconds(1000);
    open({.rebindMs = "1000"});
    TestPeer terminal;
    ASSERT_EQ(join(terminal, 7), 0);
    const auto closedAt = Clock::now();  // the binding starts later, when the host sees it
    terminal.close();
    ASSERT_TRUE(waitUntil([] { return atvInfo() == "0"; }));

    // A terminal whose address really changed keeps asking; it is welcomed, not before.
    TestPeer moved;
    Clock::time_point welcomedAt;
    ASSERT_TRUE(waitUntil(
        [&] {
            const int answer = answerTo(m_port, 7, "127.0.0.2", moved);
            welcomedAt = Clock::now();
            return answer == 0;
        },
        std::chrono::milliseconds(10000)));
    EXPECT_GE(welcomedAt - closedAt, kRebind);
    EXPECT_EQ(ipInfo(0), "127.0.0.2");
    EXPECT_TRUE(stillWorks(moved, 7));
}

TEST_F(LinkTest, SlotsPerAddressCapsOneAddressOnly) {
    open({.slots = "4", .slotsPerAddress = "2"});
    TestPeer a1, a2, a3, a1again, other;
    EXPECT_EQ(join(a1, 1, "127.0.0.2"), 0);
    EXPECT_EQ(join(a2, 2, "127.0.0.2"), 1);
    // A third slot for the same address: no free slot for it, while slots are free for others.
    EXPECT_EQ(answerTo(m_port, 3, "127.0.0.2", a3), 3);
    EXPECT_EQ(join(other, 9), 2);
    // A terminal of that address reconnecting takes no new slot: it is not refused.
    EXPECT_EQ(join(a1again, 1, "127.0.0.2"), 0);
    EXPECT_TRUE(a1.waitClosed());
    EXPECT_EQ(atvInfo(), "3");
    EXPECT_TRUE(stillWorks(a1again, 1));
    EXPECT_TRUE(stillWorks(other, 9));
}

TEST_F(LinkTest, WithoutACapOneAddressMayHoldEverySlot) {
    // The emulator runs many terminals from one address.
    open({.slots = "4"});
    TestPeer peers[4];
    for (uint8_t i = 0; i < 4; ++i) EXPECT_EQ(join(peers[i], i, "127.0.0.2"), i);
    EXPECT_EQ(atvInfo(), "4");
}

}  // namespace
}  // namespace zu::test
