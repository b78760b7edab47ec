// The key poll tick (KeyPanel::Timer1OnTimer) with every slot held and no key waiting,
// against the real link library with 255 emulated terminals on 127.0.0.1; the same tick
// over an in-memory link as a floor; and the cost of listing 10,000 keys in MMteclas.
// Run offscreen: QT_QPA_PLATFORM=offscreen is set here when it is not set already.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "console/KeyPanel.h"
#include "core/AppContext.h"
#include "emulator/Emulator.h"
#include "link/ZuCommLink.h"
#include "tests/support/RecordingMessageSink.h"

namespace {

constexpr int kTerminals = 255;

// A link whose queries cost next to nothing: every slot holds terminal 7, and ZuGet gives
// `key` (0: none waiting).
class MemoryLink final : public zu::Link {
public:
    uint8_t key = 0;
    uint8_t ConfigZu(int32_t, int32_t) override { return 1; }
    uint8_t ZuNterm() override { return kTerminals; }
    void ZuClose() override {}
    std::string ZuIPInfo(uint8_t) override { return "127.0.0.1"; }
    std::string ZuIDInfo(uint8_t) override { return "7"; }
    std::string ZuPorta() override { return "1001"; }
    std::string ZuATVInfo() override { return "255"; }
    uint8_t ZuGet(uint8_t) override { return key; }
    std::string ZuGetStr(uint8_t) override { return {}; }
    uint8_t ZuExibirCaracter(uint8_t, uint8_t) override { return 1; }
    uint8_t ZuExibirTexto(int32_t, std::string_view) override { return 1; }
    uint8_t ZuApagarTela(int32_t) override { return 1; }
    uint8_t ZuPosicao(int32_t, int32_t, int32_t) override { return 1; }
    uint8_t ZuAbreSerial(int32_t, int32_t) override { return 1; }
    uint8_t ZuFechaSerial(int32_t, int32_t) override { return 1; }
    uint8_t ZuSerial(int32_t, std::string_view, int32_t) override { return 1; }
    uint8_t ZuPrint(int32_t, uint8_t) override { return 1; }
    uint8_t ZuAciona(int32_t, int32_t) override { return 1; }
    uint8_t ZuGset(int32_t) override { return 1; }
    uint8_t ZuSset(int32_t) override { return 1; }
    uint8_t ZuSend(int32_t, std::string_view, int32_t) override { return 1; }
    uint8_t ZuApagainfo(int32_t) override { return 1; }
};

// One key panel on its own window, over the given link.
struct PanelRig {
    explicit PanelRig(zu::Link& link, uint8_t slotCount) : ctx{estado, link, messages} {
        estado.NTerm = slotCount;
        panel = new zu::KeyPanel(&window, ctx);
        keyList = window.findChild<QPlainTextEdit*>(QStringLiteral("MMteclas"));
        echo = window.findChild<QCheckBox*>(QStringLiteral("CBecoa"));
    }
    zu::EstadoGeral estado;
    zu::RecordingMessageSink messages;
    QWidget window;
    zu::AppContext ctx;
    zu::KeyPanel* panel;
    QPlainTextEdit* keyList;
    QCheckBox* echo;
};

// The real link with 255 connected emulated terminals, set up once in main().
zu::ZuCommLink g_link;
std::unique_ptr<zu::emu::Emulator> g_emulator;
uint8_t g_slots = 0;

bool connectTerminals() {
    qputenv("ZUCOMM_PORT", "0");
    qputenv("ZUCOMM_BIND", "127.0.0.1");
    qputenv("ZUCOMM_SLOTS", "255");
    if (!g_link.ConfigZu(0, 0)) return false;
    g_slots = g_link.ZuNterm();
    const auto port = static_cast<uint16_t>(std::stoi(g_link.ZuPorta()));
    g_emulator = std::make_unique<zu::emu::Emulator>();
    for (int n = 1; n <= kTerminals; ++n) {
        zu::emu::TerminalOptions options;
        options.number = n;
        options.port = port;
        g_emulator->add(options);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (g_link.ZuATVInfo() == std::to_string(kTerminals)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void BM_KeyPollTick_ZuComm255(benchmark::State& state) {
    if (!g_emulator) {
        state.SkipWithError("the link or the emulated terminals did not come up");
        return;
    }
    PanelRig rig(g_link, g_slots);
    for (auto _ : state) rig.panel->Timer1OnTimer();
    if (!rig.keyList->document()->isEmpty() || !rig.messages.boxes.empty())
        state.SkipWithError("a key or an error box showed up: not the idle tick");
    state.counters["slots"] = g_slots;
}
BENCHMARK(BM_KeyPollTick_ZuComm255)->Unit(benchmark::kMicrosecond);

void BM_KeyPollTick_MemoryLink255(benchmark::State& state) {
    MemoryLink link;
    PanelRig rig(link, kTerminals);
    for (auto _ : state) rig.panel->Timer1OnTimer();
}
BENCHMARK(BM_KeyPollTick_MemoryLink255)->Unit(benchmark::kMicrosecond);

// 10,000 key lines through the poll itself: 40 ticks of 250 slots, each with a key
// (many terminals typing at once).
void BM_List10000Keys(benchmark::State& state) {
    MemoryLink link;
    link.key = 65;
    PanelRig rig(link, 250);
    rig.echo->setChecked(false);
    for (auto _ : state) {
        state.PauseTiming();
        rig.panel->Button1Click();
        state.ResumeTiming();
        for (int tick = 0; tick < 40; ++tick) rig.panel->Timer1OnTimer();
    }
    if (rig.keyList->document()->blockCount() != 10000)
        state.SkipWithError("the list does not hold 10,000 lines");
}
BENCHMARK(BM_List10000Keys)->Unit(benchmark::kMillisecond);

// 10,000 key lines one per tick (one terminal typing): one append per line.
void BM_List10000Keys_OnePerTick(benchmark::State& state) {
    MemoryLink link;
    link.key = 65;
    PanelRig rig(link, 1);
    rig.echo->setChecked(false);
    for (auto _ : state) {
        state.PauseTiming();
        rig.panel->Button1Click();
        state.ResumeTiming();
        for (int tick = 0; tick < 10000; ++tick) rig.panel->Timer1OnTimer();
    }
    if (rig.keyList->document()->blockCount() != 10000)
        state.SkipWithError("the list does not hold 10,000 lines");
}
BENCHMARK(BM_List10000Keys_OnePerTick)->Unit(benchmark::kMillisecond);

// The list keeps taking keys when it already holds many: the last 1,000 of 50,000.
void BM_List1000KeysAfter49000(benchmark::State& state) {
    MemoryLink link;
    link.key = 65;
    PanelRig rig(link, 250);
    rig.echo->setChecked(false);
    for (auto _ : state) {
        state.PauseTiming();
        rig.panel->Button1Click();
        for (int tick = 0; tick < 196; ++tick) rig.panel->Timer1OnTimer();
        state.ResumeTiming();
        for (int tick = 0; tick < 4; ++tick) rig.panel->Timer1OnTimer();
    }
    if (rig.keyList->document()->blockCount() != 50000)
        state.SkipWithError("the list does not hold 50,000 lines");
}
BENCHMARK(BM_List1000KeysAfter49000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!connectTerminals()) {
        std::fprintf(stderr, "keypoll_bench: the link or the emulated terminals did not come up\n");
        g_emulator.reset();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_emulator.reset();
    g_link.ZuClose();
    return 0;
}
