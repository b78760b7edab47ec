// The configuration request and its reply reader against the real link library and an
// emulated terminal on 127.0.0.1, without widgets, so it also runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/core/EstadoGeral.h"
#include "config/ConfigRequest.h"
#include "emulator/Emulator.h"
#include "link/ZuCommLink.h"

namespace zu {
namespace {

using namespace std::chrono_literals;

class ReaderLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ZUCOMM_PORT", "0", 1);
        setenv("ZUCOMM_BIND", "127.0.0.1", 1);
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
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!listed(number) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
        EXPECT_TRUE(listed(number)) << "terminal " << number << " did not connect";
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

}  // namespace
}  // namespace zu
