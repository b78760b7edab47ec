// What a terminal sent just before its connection ended: it stays takeable for the grace,
// under its number, and a reconnect of the same number finds it.
#include <functional>

#include "LinkFixture.h"

namespace zu::test {
namespace {

const std::vector<uint8_t> kWaitingBytes = {'w', '1', 0, 'g'};

// Sends bytes, then keys "ab..." and takes the first key: once it is taken, the bytes and
// the other keys are in the link too (frames are handled in order).
void leaveWaiting(TestPeer& peer, uint8_t terminal, const std::string& keys) {
    ASSERT_TRUE(peer.sendData(kWaitingBytes));
    ASSERT_TRUE(peer.sendKeys(keys));
    ASSERT_TRUE(waitUntil([&] { return ZuGet(terminal) == static_cast<uint8_t>(keys[0]); }));
}

TEST_F(LinkTest, KeysAndBytesWaitingWhenTheConnectionEndsStayTakeable) {
    struct Case {
        const char* name;
        const char* heartbeatMs;
        std::function<void(TestPeer&)> end;
    };
    const Case cases[] = {
        {"hang-up", nullptr, [](TestPeer& p) { p.close(); }},
        {"reset", nullptr, [](TestPeer& p) { p.reset(); }},
        {"silent past the idle bound", "100", [](TestPeer&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open({.slots = "4", .heartbeatMs = c.heartbeatMs, .graceMs = "5000"});
        TestPeer other, peer;
        ASSERT_EQ(join(peer, 7), 0);
        leaveWaiting(peer, 7, "abc");
        c.end(peer);
        ASSERT_TRUE(waitUntil([] { return ipInfo(0).empty(); }));

        // Not connected any more, but still under its number, so the key poll reaches it.
        EXPECT_EQ(atvInfo(), "0");
        EXPECT_EQ(idInfo(0), "7");
        EXPECT_EQ(ZuApagarTela(7), 0);
        EXPECT_EQ(ZuGet(7), 'b');
        EXPECT_EQ(ZuGet(7), 'c');
        EXPECT_EQ(idInfo(0), "7");  // the bytes still wait
        EXPECT_EQ(getStr(7), std::string(kWaitingBytes.begin(), kWaitingBytes.end()));
        // Everything taken: the slot is free at once.
        EXPECT_EQ(idInfo(0), "");
        EXPECT_EQ(ZuGet(7), 0);
        EXPECT_EQ(join(other, 8), 0);
        ZuClose();
    }
}

TEST_F(LinkTest, WaitingKeysAreDroppedWhenTheGraceRunsOut) {
    open({.graceMs = "100"});
    TestPeer peer, next;
    ASSERT_EQ(join(peer, 7), 0);
    leaveWaiting(peer, 7, "ab");
    peer.close();
    ASSERT_TRUE(waitUntil([] { return ipInfo(0).empty(); }));
    EXPECT_TRUE(waitUntil([] { return idInfo(0).empty(); }));
    EXPECT_EQ(ZuGet(7), 0);
    EXPECT_EQ(getStr(7), "");
    EXPECT_EQ(atvInfo(), "0");
    EXPECT_EQ(join(next, 9), 0);
}

TEST_F(LinkTest, SameNumberBackDuringTheGraceFindsWhatWaits) {
    open({.graceMs = "5000"});
    TestPeer first, other, back;
    ASSERT_EQ(join(first, 7), 0);
    leaveWaiting(first, 7, "ab");
    first.close();
    ASSERT_TRUE(waitUntil([] { return ipInfo(0).empty(); }));

    // The slot in grace is not handed to another terminal while one is free...
    EXPECT_EQ(join(other, 9), 1);
    // ...and the terminal takes it back from its address (another address is refused the
    // number for the rebind bound, see LinkRebindTest.cpp).
    EXPECT_EQ(join(back, 7), 0);
    EXPECT_EQ(ipInfo(0), "127.0.0.1");
    EXPECT_EQ(idInfo(0), "7");
    EXPECT_EQ(atvInfo(), "2");
    EXPECT_EQ(ZuGet(7), 'b');
    EXPECT_EQ(getStr(7), std::string(kWaitingBytes.begin(), kWaitingBytes.end()));
    // Connected again: taking everything does not free the slot.
    EXPECT_EQ(idInfo(0), "7");
    EXPECT_TRUE(stillWorks(back, 7));
    EXPECT_TRUE(stillWorks(other, 9));
}

TEST_F(LinkTest, SlotInGraceGivesWayToATerminalThatFindsNoOtherSlot) {
    open({.slots = "1", .graceMs = "5000"});
    TestPeer first, next;
    ASSERT_EQ(join(first, 7), 0);
    leaveWaiting(first, 7, "ab");
    first.close();
    ASSERT_TRUE(waitUntil([] { return ipInfo(0).empty(); }));
    ASSERT_EQ(idInfo(0), "7");

    EXPECT_EQ(join(next, 8), 0);
    EXPECT_EQ(idInfo(0), "8");
    EXPECT_EQ(ZuGet(7), 0);
    EXPECT_EQ(getStr(7), "");
    EXPECT_TRUE(stillWorks(next, 8));
}

TEST_F(LinkTest, GsetAndApagainfoOnASlotInGrace) {
    open({.graceMs = "5000"});
    TestPeer first;
    ASSERT_EQ(join(first, 7), 0);
    leaveWaiting(first, 7, "ab");
    first.close();
    ASSERT_TRUE(waitUntil([] { return ipInfo(0).empty(); }));

    // Nobody to ask; the old bytes are discarded all the same, the key still waits.
    EXPECT_EQ(ZuGset(7), 0);
    EXPECT_EQ(getStr(7), "");
    EXPECT_EQ(idInfo(0), "7");
    // Dropping the terminal's record drops what waits.
    EXPECT_EQ(ZuApagainfo(7), 1);
    EXPECT_EQ(idInfo(0), "");
    EXPECT_EQ(ZuGet(7), 0);
    EXPECT_EQ(ZuApagainfo(7), 0);
}

}  // namespace
}  // namespace zu::test
