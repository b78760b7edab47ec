// Cost of the link's query calls with every slot held by a connected terminal, next to a
// floor: one bare mutex lock and a 256-byte copy, the least any locked query can cost.
#include <benchmark/benchmark.h>

#include <asio.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Frame.h"
#include "protocol/Payloads.h"
#include "zucomm/zucomm.h"

namespace {

constexpr int kTerminals = 255;
constexpr std::size_t kPreloadBytes = std::size_t{64} * 1024;  // each terminal's whole data buffer

// The terminals' side: plain blocking sockets, one per terminal.
asio::io_context g_io;
std::vector<std::unique_ptr<asio::ip::tcp::socket>> g_peers;

bool sendAll(asio::ip::tcp::socket& peer, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    asio::write(peer, asio::buffer(bytes), ec);
    return !ec;
}

// Connects one raw terminal and waits for its WELCOME.
std::unique_ptr<asio::ip::tcp::socket> connectTerminal(uint16_t port, uint8_t terminal) {
    auto peer = std::make_unique<asio::ip::tcp::socket>(g_io);
    std::error_code ec;
    peer->connect({asio::ip::make_address_v4("127.0.0.1"), port}, ec);
    if (ec) return nullptr;
    using zu::proto::FrameType;
    if (!sendAll(*peer, zu::proto::encodeFrame(FrameType::Hello,
                                               zu::proto::helloPayload({1, terminal, 0, 0}))))
        return nullptr;
    uint8_t welcome[5];
    asio::read(*peer, asio::buffer(welcome), ec);
    if (ec || welcome[2] != static_cast<uint8_t>(FrameType::Welcome)) return nullptr;
    return peer;
}

void setSetting(const char* name, const char* value) {
#ifdef _WIN32
    ::_putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

bool waitFor(auto pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool openWithAllSlotsHeld() {
    setSetting("ZUCOMM_PORT", "0");
    setSetting("ZUCOMM_BIND", "127.0.0.1");
    setSetting("ZUCOMM_SLOTS", "255");
    setSetting("ZUCOMM_HEARTBEAT_MS", "600000");  // the peers do not answer heartbeats
    if (ConfigZu(0, 0) == 0) return false;
    ZuText port;
    ZuPorta(port);
    const auto portNumber =
        static_cast<uint16_t>(std::stoi(std::string(reinterpret_cast<char*>(port + 1), port[0])));
    for (int t = 0; t < kTerminals; ++t) {
        auto peer = connectTerminal(portNumber, static_cast<uint8_t>(t));
        if (!peer) return false;
        g_peers.push_back(std::move(peer));
    }
    ZuText out;
    ZuATVInfo(out);
    return std::string(reinterpret_cast<char*>(out + 1), out[0]) == "255";
}

// Fills every terminal's data buffer, then a key that marks the end of it.
bool preloadData() {
    std::vector<uint8_t> frames;
    zu::proto::appendSplitFrames(frames, zu::proto::FrameType::Data,
                                 std::vector<uint8_t>(kPreloadBytes, 0x5A));
    zu::proto::appendFrame(frames, zu::proto::FrameType::Keys, std::vector<uint8_t>{'!'});
    for (auto& peer : g_peers) {
        if (!sendAll(*peer, frames)) return false;
    }
    for (int t = 0; t < kTerminals; ++t) {
        if (!waitFor([t] { return ZuGet(static_cast<uint8_t>(t)) == '!'; })) return false;
    }
    return true;
}

void BM_Floor_MutexAndCopy256(benchmark::State& state) {
    std::mutex mutex;
    unsigned char source[256];
    std::memset(source, 7, sizeof source);
    ZuText out;
    for (auto _ : state) {
        std::lock_guard lock(mutex);
        std::memcpy(out, source, sizeof out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Floor_MutexAndCopy256);

void BM_ZuIDInfo(benchmark::State& state) {
    ZuText out;
    uint8_t slot = 0;
    for (auto _ : state) {
        ZuIDInfo(out, slot);
        benchmark::DoNotOptimize(out);
        slot = static_cast<uint8_t>((slot + 1) % kTerminals);
    }
}
BENCHMARK(BM_ZuIDInfo);

void BM_ZuIPInfo(benchmark::State& state) {
    ZuText out;
    uint8_t slot = 0;
    for (auto _ : state) {
        ZuIPInfo(out, slot);
        benchmark::DoNotOptimize(out);
        slot = static_cast<uint8_t>((slot + 1) % kTerminals);
    }
}
BENCHMARK(BM_ZuIPInfo);

// The key poll's usual case: no key waiting.
void BM_ZuGet(benchmark::State& state) {
    uint8_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZuGet(t));
        t = static_cast<uint8_t>((t + 1) % kTerminals);
    }
}
BENCHMARK(BM_ZuGet);

// The reply reader's usual case: nothing has arrived yet.
void BM_ZuGetStr_Empty(benchmark::State& state) {
    ZuText out;
    uint8_t t = 0;
    for (auto _ : state) {
        ZuGetStr(out, t);
        benchmark::DoNotOptimize(out);
        t = static_cast<uint8_t>((t + 1) % kTerminals);
    }
}
BENCHMARK(BM_ZuGetStr_Empty);

// Taking a full 255-byte chunk. The buffers are refilled outside the timing when they run dry.
void drainAll() {
    ZuText out;
    for (int t = 0; t < kTerminals; ++t) {
        do ZuGetStr(out, static_cast<uint8_t>(t));
        while (out[0] != 0);
    }
}

void BM_ZuGetStr_Full255(benchmark::State& state) {
    drainAll();
    if (!preloadData()) {
        state.SkipWithError("preload failed");
        return;
    }
    ZuText out;
    uint8_t t = 0;
    std::size_t takenFromAll = 0;
    for (auto _ : state) {
        ZuGetStr(out, t);
        benchmark::DoNotOptimize(out);
        if (++t == kTerminals) {
            t = 0;
            takenFromAll += 255;
            if (takenFromAll + 255 > kPreloadBytes) {
                state.PauseTiming();
                drainAll();
                if (!preloadData()) state.SkipWithError("refill failed");
                takenFromAll = 0;
                state.ResumeTiming();
            }
        }
    }
}
// A fixed count that one preload covers (255 chunks of 255 bytes per terminal), so the run
// does not spend its time refilling 16 MiB of buffers.
BENCHMARK(BM_ZuGetStr_Full255)->Iterations(kTerminals*(kPreloadBytes / 255));

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!openWithAllSlotsHeld()) {
        std::fprintf(stderr, "could not connect %d terminals\n", kTerminals);
        ZuClose();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ZuClose();
    g_peers.clear();
    return 0;
}
