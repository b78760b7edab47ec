// The reply reader's tight ZuGetStr loop against the window thread's calls and live peers.
// Meant to run under ThreadSanitizer as well.
#include <atomic>
#include <thread>

#include "LinkFixture.h"

namespace zu::test {
namespace {

TEST_F(LinkTest, GetStrLoopRunsAlongsideOtherCallsAndLosesNothing) {
    open({.slots = "8"});
    TestPeer source, keyboard, display, config;
    ASSERT_EQ(join(source, 1), 0);
    ASSERT_EQ(join(keyboard, 2), 1);
    ASSERT_EQ(join(display, 3), 2);
    ASSERT_EQ(join(config, 4), 3);

    constexpr std::size_t kTotal = 40000;
    std::vector<uint8_t> sent(kTotal);
    for (std::size_t i = 0; i < kTotal; ++i) sent[i] = static_cast<uint8_t>((i * 13) ^ (i >> 8));

    std::atomic<bool> readerDone{false};
    std::vector<uint8_t> received;
    std::thread reader([&] {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        ZuText out;
        while (received.size() < kTotal && std::chrono::steady_clock::now() < deadline) {
            ZuGetStr(out, 1);
            received.insert(received.end(), out + 1, out + 1 + out[0]);
        }
        readerDone = true;
    });
    std::thread sender([&] {
        std::size_t pos = 0, step = 1;
        while (pos < kTotal) {
            const std::size_t n = std::min<std::size_t>(step, kTotal - pos);
            source.sendData(std::span(sent).subspan(pos, n));
            pos += n;
            step = step * 7 % 1023 + 1;
        }
        for (int i = 0; i < 200; ++i) keyboard.sendKeys("abc");
    });

    // The window thread: list refresh, key poll, display commands, configuration requests.
    int keys = 0, rounds = 0;
    ZuText out;
    while (!readerDone && rounds < 3000) {
        for (uint8_t slot = 0; slot < 8; ++slot) {
            ZuIDInfo(out, slot);
            ZuIPInfo(out, slot);
        }
        ZuATVInfo(out);
        ZuPorta(out);
        if (ZuGet(2) != 0) ++keys;
        ZuExibirTexto(3, "Ola");
        ZuPosicao(3, 1, 1);
        ZuGset(4);
        ++rounds;
    }
    sender.join();
    reader.join();
    EXPECT_EQ(received.size(), kTotal);
    EXPECT_EQ(received, sent);
    while (ZuGet(2) != 0) ++keys;
    EXPECT_LE(keys, 600);
    EXPECT_TRUE(stillWorks(keyboard, 2, 'q'));
}

TEST_F(LinkTest, OpenAndCloseWhileOtherThreadsCall) {
    std::atomic<bool> stop{false};
    auto hammer = [&] {
        ZuText out;
        while (!stop) {
            ZuGetStr(out, 1);
            ZuIDInfo(out, 0);
            ZuExibirTexto(1, "x");
            ZuGet(1);
            ZuGset(1);
        }
    };
    std::thread a(hammer), b(hammer);
    for (int round = 0; round < 15; ++round) {
        open({.slots = "2"});
        TestPeer peer;
        EXPECT_EQ(join(peer, 1), 0);
        peer.sendData(std::vector<uint8_t>(300, 7));
        ZuClose();
        EXPECT_TRUE(peer.waitClosed());
    }
    stop = true;
    a.join();
    b.join();
}

}  // namespace
}  // namespace zu::test
