// Slot order, hello answers and the duplicate terminal number rules.
#include "LinkFixture.h"

namespace zu::test {
namespace {

TEST_F(LinkTest, SlotsAreTakenAndFreedLowestFirst) {
    open({.slots = "4"});
    TestPeer t10, t11, t12, t13, t14;
    EXPECT_EQ(join(t10, 10), 0);
    EXPECT_EQ(join(t11, 11), 1);
    EXPECT_EQ(join(t12, 12), 2);
    EXPECT_EQ(atvInfo(), "3");
    for (uint8_t slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(idInfo(slot), std::to_string(10 + slot));
        EXPECT_EQ(ipInfo(slot), "127.0.0.1");
    }
    EXPECT_EQ(idInfo(3), "");
    EXPECT_EQ(ipInfo(3), "");

    // A disconnect frees its slot; the next terminal takes the lowest free one.
    t11.close();
    ASSERT_TRUE(waitUntil([] { return idInfo(1).empty(); }));
    EXPECT_EQ(ipInfo(1), "");
    EXPECT_EQ(atvInfo(), "2");
    t10.reset();
    ASSERT_TRUE(waitUntil([] { return idInfo(0).empty(); }));
    EXPECT_EQ(join(t13, 13), 0);
    EXPECT_EQ(join(t14, 0), 1);
    EXPECT_EQ(idInfo(0), "13");
    EXPECT_EQ(idInfo(1), "0");
    EXPECT_EQ(idInfo(2), "12");
    EXPECT_EQ(atvInfo(), "3");
    // A slot number past the last slot is simply empty.
    EXPECT_EQ(idInfo(200), "");
}

TEST_F(LinkTest, HelloAnswers) {
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        int reason;  // REFUSE reason, or -1 for a close without answer
    };
    const Case cases[] = {
        {"version 2", {'Z', 'U', 2, 5, 0, 0}, 1},
        {"version 0", {'Z', 'U', 0, 5, 0, 0}, 1},
        {"bad mark", {'Z', 'X', 1, 5, 0, 0}, 4},
        {"unknown display", {'Z', 'U', 1, 5, 3, 0}, 4},
        {"unknown keyboard", {'Z', 'U', 1, 5, 0, 5}, 4},
        {"hello too short", {'Z', 'U', 1, 5, 0}, -1},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPeer peer;
        ASSERT_TRUE(peer.connect(m_port));
        ASSERT_TRUE(peer.sendFrame(proto::FrameType::Hello, c.payload));
        EXPECT_EQ(refusal(peer), c.reason);
        EXPECT_TRUE(peer.waitClosed());
        EXPECT_EQ(atvInfo(), "0");
    }
    TestPeer good;
    EXPECT_EQ(join(good, 255), 0);
    EXPECT_EQ(idInfo(0), "255");
}

TEST_F(LinkTest, WhenSeveralRefusalsApplyTheFirstInOrderWins) {
    // The order: no "ZU" mark (4), version (1), display or keyboard code (4), number held
    // from another address (2), no free slot (3).
    open({.slots = "1"});
    TestPeer holder;
    ASSERT_EQ(join(holder, 5), 0);  // holds terminal 5 and the only slot
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        int reason;
    };
    const Case cases[] = {
        {"bad mark, other version, held number", {'Z', 'X', 2, 5, 0, 0}, 4},
        {"other version, unknown display, held number", {'Z', 'U', 2, 5, 3, 0}, 1},
        {"other version, unknown keyboard", {'Z', 'U', 0, 6, 0, 9}, 1},
        {"unknown keyboard, held number", {'Z', 'U', 1, 5, 0, 9}, 4},
        {"held number, no free slot", {'Z', 'U', 1, 5, 0, 0}, 2},
        {"no free slot", {'Z', 'U', 1, 6, 0, 0}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPeer peer;
        ASSERT_TRUE(peer.connect(m_port, "127.0.0.2"));
        ASSERT_TRUE(peer.sendFrame(proto::FrameType::Hello, c.payload));
        EXPECT_EQ(refusal(peer), c.reason);
        EXPECT_TRUE(peer.waitClosed());
    }
    EXPECT_TRUE(stillWorks(holder, 5));
}

TEST_F(LinkTest, SameNumberFromTheSameAddressReplacesTheOldConnection) {
    open();
    TestPeer other, first, second;
    ASSERT_EQ(join(other, 1), 0);
    ASSERT_EQ(join(first, 5), 1);
    ASSERT_TRUE(first.sendData(std::vector<uint8_t>{'d', 0, 'e'}));
    ASSERT_TRUE(first.sendKeys("old"));
    // Frames are handled in order: with the first key taken, the bytes are in too.
    ASSERT_TRUE(waitUntil([] { return ZuGet(5) == 'o'; }));

    // The terminal reconnects (say after a Wi-Fi drop) while its old socket still looks alive.
    EXPECT_EQ(join(second, 5), 1);
    EXPECT_TRUE(first.waitClosed());
    EXPECT_EQ(atvInfo(), "2");
    EXPECT_EQ(idInfo(1), "5");
    // What the old connection received is carried over to the new one, in order.
    EXPECT_EQ(ZuGet(5), 'l');
    EXPECT_EQ(ZuGet(5), 'd');
    EXPECT_EQ(ZuGet(5), 0);
    EXPECT_EQ(getStr(5), std::string("d\0e", 3));
    EXPECT_EQ(idInfo(1), "5");
    EXPECT_TRUE(stillWorks(second, 5));
    EXPECT_TRUE(stillWorks(other, 1));
}

TEST_F(LinkTest, SameNumberFromAnotherAddressIsRefusedWhileTheFirstLives) {
    open();
    TestPeer first, intruder;
    ASSERT_EQ(join(first, 5), 0);
    ASSERT_TRUE(intruder.connect(m_port, "127.0.0.2"));
    ASSERT_TRUE(intruder.sendHello(5));
    EXPECT_EQ(refusal(intruder), 2);
    EXPECT_TRUE(intruder.waitClosed());
    EXPECT_EQ(atvInfo(), "1");
    EXPECT_EQ(ipInfo(0), "127.0.0.1");
    EXPECT_TRUE(stillWorks(first, 5));

    // Once the first is gone, the number stays with its address (see LinkRebindTest.cpp).
    first.close();
    ASSERT_TRUE(waitUntil([] { return atvInfo() == "0"; }));
    TestPeer again, back;
    ASSERT_TRUE(again.connect(m_port, "127.0.0.2"));
    ASSERT_TRUE(again.sendHello(5));
    EXPECT_EQ(refusal(again), 2);
    EXPECT_EQ(join(back, 5), 0);
    EXPECT_EQ(ipInfo(0), "127.0.0.1");
    EXPECT_EQ(idInfo(0), "5");
}

TEST_F(LinkTest, ConnectionBeyondTheLastSlotIsRefused) {
    open({.slots = "2"});
    TestPeer a, b, c;
    ASSERT_EQ(join(a, 1), 0);
    ASSERT_EQ(join(b, 2), 1);
    ASSERT_TRUE(c.connect(m_port));
    ASSERT_TRUE(c.sendHello(3));
    EXPECT_EQ(refusal(c), 3);
    EXPECT_TRUE(c.waitClosed());
    EXPECT_EQ(atvInfo(), "2");
    EXPECT_TRUE(stillWorks(a, 1));
    EXPECT_TRUE(stillWorks(b, 2));
}

}  // namespace
}  // namespace zu::test
