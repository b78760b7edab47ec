// The configuration request and its reply reader against the real link library and an
// emulated terminal on 127.0.0.1, without widgets, so it also runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "core/ConfigRequest.h"
#include "core/EstadoGeral.h"
#include "emulator/Emulator.h"
#include "link/ZuCommLink.h"
#include "tests/support/ForwardingLink.h"
#include "tests/support/WaitUntil.h"

namespace zu {
namespace {

using namespace std::chrono_literals;

// The real link, with ZuGset held back until the reader has polled once more: the order
// in which the reader reaches the link before the request has discarded anything.
class ReaderFirstLink final : public test::ForwardingLink {
public:
    explicit ReaderFirstLink(Link& link) : ForwardingLink(link) {}

    uint8_t ZuGset(int32_t T) override {
        const int before = m_polls.load();
        test::waitUntil([&] { return m_polls.load() != before; }, 3s);
        return m_link.ZuGset(T);
    }
    std::string ZuGetStr(uint8_t t) override {
        std::string text = m_link.ZuGetStr(t);
        ++m_polls;
        return text;
    }

private:
    std::atomic<int> m_polls{0};
};

class ReaderLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("ZUCOMM_PORT", "0");
        qputenv("ZUCOMM_BIND", "127.0.0.1");
        ASSERT_NE(link.ConfigZu(0, 0), 0);
        estado.NTerm = link.ZuNterm();
    }
    void TearDown() override {
        emulator.reset();
        link.ZuClose();
    }
    emu::Terminal& connect(int number, std::string record) {
        emu::TerminalOptions options;
        options.number = number;
        options.port = static_cast<uint16_t>(std::stoi(link.ZuPorta()));
        options.config = std::move(record);
        emu::Terminal& t = emulator->add(options);
        EXPECT_TRUE(test::waitUntil([&] { return listed(number); }, 5s))
            << "terminal " << number << " did not connect";
        return t;
    }
    bool listed(int number) {
        for (int s = 0; s < estado.NTerm; ++s)
            if (link.ZuIDInfo(static_cast<uint8_t>(s)) == std::to_string(number)) return true;
        return false;
    }

    EstadoGeral estado;
    ZuCommLink link;
    std::unique_ptr<emu::Emulator> emulator = std::make_unique<emu::Emulator>();
};

std::string record(size_t size, char seed) {
    std::string r(size, '\0');
    for (size_t i = 0; i < size; ++i) r[i] = static_cast<char>(seed + i * 13);
    r[0] = 1;  // 20 keys
    r[1] = 0;  // 16x2
    return r;
}

TEST_F(ReaderLinkTest, RequestsCollectTheTerminalsRecord) {
    const std::string held = record(255, 'a');
    connect(21, held);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(requestConfiguration(estado, link, [] { return 21; }));
        EXPECT_TRUE(estado.BufResposta.content() == held) << "round " << round;
        EXPECT_FALSE(estado.LeituraAtiva.load());
    }
}

TEST_F(ReaderLinkTest, SilentTerminalNumberTimesOut) {
    connect(22, record(183, 'b'));
    EXPECT_FALSE(requestConfiguration(
        estado, link, [] { return 23; }, 100ms));
    EXPECT_EQ(estado.BufResposta.count(), 0);
    EXPECT_FALSE(estado.LeituraAtiva.load());
    // The link still answers the terminal that is there.
    ASSERT_TRUE(requestConfiguration(estado, link, [] { return 22; }));
    EXPECT_EQ(estado.BufResposta.count(), 183);
}

// A scale answer that reached the link just before the press (the console's scale query,
// byte 5, that nobody read back), and an answer that waited longer, must not shift the
// record: the request loads the terminal's record as it is, whichever thread reaches the
// link first.
TEST_F(ReaderLinkTest, ScaleAnswerWaitingBeforeThePressDoesNotShiftTheRecord) {
    const std::string held = record(255, 'c');
    emu::Terminal& terminal = connect(24, held);
    terminal.setWeight(std::string(55, 'W'));  // the 55-byte shift seen on a real scale
    ReaderFirstLink readerFirst(link);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int answers = 0; answers <= round; ++answers) {
            const int queries = terminal.scaleQueries();
            link.ZuSerial(24, std::string_view("\x05", 1), 1);
            // A key sent after the answer reaching ZuGet shows the answer is in the link.
            test::waitUntil([&] { return terminal.scaleQueries() != queries; }, 5s);
            terminal.pressKey('k');
            const uint8_t key = test::waitForValue([&] { return link.ZuGet(24); },
                                                   [](uint8_t k) { return k != 0; }, 5s);
            ASSERT_EQ(key, 'k') << "the scale answer did not come back";
        }
        ASSERT_TRUE(requestConfiguration(estado, readerFirst, [] { return 24; }));
        const std::string got = estado.BufResposta.content();
        EXPECT_TRUE(got == held) << "the record starts at byte " << got.find(held.substr(0, 16));
    }
}

}  // namespace
}  // namespace zu
