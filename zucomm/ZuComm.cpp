// The C API of the terminal link: thin wrappers over the slot table and the server.
#include "link/zucomm.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "protocol/Frame.h"
#include "protocol/Payloads.h"
#include "zucomm/Server.h"
#include "zucomm/Settings.h"
#include "zucomm/SlotTable.h"

namespace {

using zu::comm::Server;
using zu::comm::SlotTable;
using zu::proto::FrameType;

// The one link of the process. The table lives for the whole process, so queries never race
// with opening or closing; the server exists while the link is open.
struct LinkState {
    std::mutex lifecycle;  // ConfigZu and ZuClose
    SlotTable table;
    std::unique_ptr<Server> server;
};

LinkState& state() {
    static LinkState* s = new LinkState;  // never destroyed: calls may come during exit
    return *s;
}

bool validTerminal(int32_t T) { return T >= 0 && T <= 255; }

uint8_t sendFrame(int32_t T, FrameType type, std::span<const uint8_t> payload = {}) {
    if (!validTerminal(T)) return 0;
    return state().table.sendTo(T, zu::proto::encodeFrame(type, payload)) ? 1 : 0;
}

uint8_t sendBytes(int32_t T, FrameType type, const uint8_t* bytes, int32_t n) {
    if (!validTerminal(T) || n < 0 || (n > 0 && !bytes)) return 0;
    std::vector<uint8_t> frames;
    zu::proto::appendSplitFrames(frames, type,
                                 std::span<const uint8_t>(bytes, static_cast<std::size_t>(n)));
    return state().table.sendTo(T, std::move(frames)) ? 1 : 0;
}

}  // namespace

extern "C" {

ZUCOMM_API uint8_t ZUCOMM_CALL ConfigZu(int32_t, int32_t) {
    LinkState& s = state();
    std::lock_guard lock(s.lifecycle);
    if (s.server) return 1;
    const auto settings = zu::comm::settingsFromEnvironment();
    if (!settings) return 0;
    try {
        auto server = std::make_unique<Server>(s.table, *settings);
        if (!server->listen()) return 0;
        // The slots exist before the first terminal can be accepted.
        s.table.open(settings->slots, server->port(), settings->grace);
        server->run();
        s.server = std::move(server);
        return 1;
    } catch (...) {
        s.table.close();
        return 0;
    }
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuNterm(void) { return state().table.slotCount(); }

ZUCOMM_API void ZUCOMM_CALL ZuClose(void) {
    LinkState& s = state();
    std::lock_guard lock(s.lifecycle);
    if (!s.server) return;
    auto peers = s.table.close();
    s.server->stop();
    peers.clear();
    s.server.reset();
}

ZUCOMM_API void ZUCOMM_CALL ZuIPInfo(ZuText out, uint8_t slot) { state().table.ipText(out, slot); }

ZUCOMM_API void ZUCOMM_CALL ZuIDInfo(ZuText out, uint8_t slot) { state().table.idText(out, slot); }

ZUCOMM_API void ZUCOMM_CALL ZuPorta(ZuText out) { state().table.portText(out); }

ZUCOMM_API void ZUCOMM_CALL ZuATVInfo(ZuText out) { state().table.liveCountText(out); }

ZUCOMM_API uint8_t ZUCOMM_CALL ZuGet(uint8_t t) { return state().table.takeKey(t); }

ZUCOMM_API void ZUCOMM_CALL ZuGetStr(ZuText out, uint8_t t) { state().table.takeData(out, t); }

ZUCOMM_API uint8_t ZUCOMM_CALL ZuExibirCaracter(uint8_t t, uint8_t character) {
    return sendFrame(t, FrameType::DisplayChar, std::span<const uint8_t>(&character, 1));
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuExibirTexto(int32_t T, const char* text) {
    const auto n = text ? std::strlen(text) : 0;
    if (!validTerminal(T)) return 0;
    std::vector<uint8_t> frames;
    zu::proto::appendSplitFrames(
        frames, FrameType::DisplayText,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text), n));
    return state().table.sendTo(T, std::move(frames)) ? 1 : 0;
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuApagarTela(int32_t T) {
    return sendFrame(T, FrameType::DisplayClear);
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuPosicao(int32_t T, int32_t line, int32_t column) {
    return sendFrame(T, FrameType::Cursor, zu::proto::cursorPayload(line, column));
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuAbreSerial(int32_t T, int32_t mode) {
    return sendFrame(T, FrameType::SerialOpen, zu::proto::i32Payload(mode));
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuFechaSerial(int32_t T, int32_t mode) {
    return sendFrame(T, FrameType::SerialClose, zu::proto::i32Payload(mode));
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuSerial(int32_t T, const uint8_t* bytes, int32_t n) {
    return sendBytes(T, FrameType::SerialData, bytes, n);
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuPrint(int32_t T, uint8_t character) {
    return sendFrame(T, FrameType::Parallel, std::span<const uint8_t>(&character, 1));
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuAciona(int32_t T, int32_t code) {
    return sendFrame(T, FrameType::Actuate, zu::proto::i32Payload(code));
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuGset(int32_t T) {
    if (!validTerminal(T)) return 0;
    return state().table.discardDataAndSend(T, zu::proto::encodeFrame(FrameType::ConfigRequest))
               ? 1
               : 0;
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuSset(int32_t T) { return sendFrame(T, FrameType::ConfigAnnounce); }

ZUCOMM_API uint8_t ZUCOMM_CALL ZuSend(int32_t T, const uint8_t* bytes, int32_t n) {
    return sendBytes(T, FrameType::SendData, bytes, n);
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuApagainfo(int32_t T) {
    if (!validTerminal(T)) return 0;
    return state().table.forget(T) ? 1 : 0;
}

}  // extern "C"
