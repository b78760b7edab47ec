// Misbehaving peers: each loses only its own connection while a good terminal keeps working.
#include <functional>

#include "LinkFixture.h"

namespace zu::test {
namespace {

using proto::FrameType;

struct BadPeer {
    const char* name;
    bool hello;  // joins as terminal 9 first
    std::function<void(TestPeer&)> misbehave;
    bool hostCloses;           // false: the peer itself goes away
    std::size_t keysKept = 0;  // what reached the link before the drop
    std::size_t bytesKept = 0;
};

const std::vector<BadPeer>& badPeers() {
    static const std::vector<BadPeer> cases = {
        {"truncated frame then close", true,
         [](TestPeer& p) {
             p.sendBytes(std::vector<uint8_t>{0x00, 0x10, 0x11, 0x01});
             p.close();
         },
         false},
        {"reset in the middle of a frame", true,
         [](TestPeer& p) {
             p.sendBytes(std::vector<uint8_t>{0x00, 0x10, 0x11, 0x01, 0x02});
             p.reset();
         },
         false},
        {"oversized length", true,
         [](TestPeer& p) {
             p.sendBytes(std::vector<uint8_t>{0x04, 0x01, 0x11, 0x00});
         },
         true},
        {"length zero", true,
         [](TestPeer& p) {
             p.sendBytes(std::vector<uint8_t>{0x00, 0x00});
         },
         true},
        {"unknown type", true, [](TestPeer& p) { p.sendFrame(static_cast<FrameType>(0x55)); },
         true},
        {"host type from a terminal", true,
         [](TestPeer& p) { p.sendFrame(FrameType::DisplayText, std::vector<uint8_t>{'x'}); }, true},
        {"empty keys", true, [](TestPeer& p) { p.sendFrame(FrameType::Keys); }, true},
        {"heartbeat with payload", true,
         [](TestPeer& p) { p.sendFrame(FrameType::Heartbeat, std::vector<uint8_t>{1}); }, true},
        {"hello twice", true, [](TestPeer& p) { p.sendHello(9); }, true},
        {"data before hello", false,
         [](TestPeer& p) { p.sendFrame(FrameType::Data, std::vector<uint8_t>{1}); }, true},
        {"key flood past the queue bound", true,
         [](TestPeer& p) {
             const std::string keys(255, 'k');
             for (int i = 0; i < 6; ++i) p.sendKeys(keys);
         },
         true, 1024},
        {"data flood past the buffer bound", true,
         [](TestPeer& p) { p.sendData(std::vector<uint8_t>(std::size_t{70} * 1024, 0x42)); }, true,
         0, std::size_t{64} * 1023},  // whole frames of 1023 bytes up to the bound
    };
    return cases;
}

TEST_F(LinkTest, BadPeerLosesOnlyItsOwnConnection) {
    open({.helloMs = "2000", .graceMs = "10000"});
    TestPeer good;
    ASSERT_EQ(join(good, 1), 0);
    for (const auto& c : badPeers()) {
        SCOPED_TRACE(c.name);
        TestPeer bad;
        if (c.hello) {
            ASSERT_EQ(join(bad, 9), 1);
            ASSERT_EQ(atvInfo(), "2");
        } else {
            ASSERT_TRUE(bad.connect(m_port));
        }
        c.misbehave(bad);
        if (c.hostCloses) {
            EXPECT_TRUE(bad.waitClosed());
        }
        EXPECT_TRUE(waitUntil([] { return atvInfo() == "1"; }));
        EXPECT_EQ(ipInfo(1), "");
        EXPECT_EQ(idInfo(0), "1");
        EXPECT_TRUE(stillWorks(good, 1));
        // What the link took in before the drop stays for the callers, nothing more; once
        // it is taken, nothing of the bad peer's is left.
        std::size_t keys = 0;
        while (ZuGet(9) != 0) ++keys;
        std::size_t bytes = 0;
        for (std::string text = getStr(9); !text.empty(); text = getStr(9)) bytes += text.size();
        EXPECT_EQ(keys, c.keysKept);
        EXPECT_EQ(bytes, c.bytesKept);
        EXPECT_EQ(idInfo(1), "");
        EXPECT_EQ(ZuGet(9), 0);
        EXPECT_EQ(getStr(9), "");
    }
}

TEST_F(LinkTest, KeysAndBytesUpToTheBoundsAreKept) {
    open();
    TestPeer peer;
    ASSERT_EQ(join(peer, 2), 0);
    // Exactly the key queue's capacity, then exactly the data buffer's: no drop.
    const std::string keys(256, 'k');
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(peer.sendKeys(keys.substr(0, 255)));
    ASSERT_TRUE(peer.sendKeys(std::string(4, 'k')));
    ASSERT_TRUE(peer.sendData(std::vector<uint8_t>(std::size_t{64} * 1024, 0x33)));
    ASSERT_TRUE(peer.sendFrame(FrameType::Heartbeat));
    // The bytes come after the keys: once all bytes are in, so are the keys.
    std::size_t bytes = 0;
    ASSERT_TRUE(waitUntil([&] {
        bytes += getStr(2).size();
        return bytes >= std::size_t{64} * 1024;
    }));
    EXPECT_EQ(bytes, 64u * 1024u);
    int keysTaken = 0;
    while (ZuGet(2) == 'k') ++keysTaken;
    EXPECT_EQ(keysTaken, 1024);
    EXPECT_TRUE(stillWorks(peer, 2));
}

}  // namespace
}  // namespace zu::test
