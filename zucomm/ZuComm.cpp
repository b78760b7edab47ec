// The C API of the terminal link: thin wrappers over the slot table and the server.
#include "zucomm/zucomm.h"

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

// No exception may leave the C API: it would cross extern "C" and end the calling program.
// Whatever the system fails inside an operation (memory, a lock, a socket, a thread) gives
// the operation's failure value instead: 0, or the empty out text.
template <class Operation>
uint8_t orZero(Operation&& operation) noexcept {
    try {
        return operation();
    } catch (...) {
        return 0;
    }
}

template <class Operation>
void orEmpty(unsigned char* out, Operation&& operation) noexcept {
    try {
        operation();
    } catch (...) {
        out[0] = 0;
    }
}

bool validTerminal(int32_t T) { return T >= 0 && T <= 255; }

uint8_t sendFrame(int32_t T, FrameType type, std::span<const uint8_t> payload = {}) {
    return orZero([&] {
        if (!validTerminal(T)) return false;
        return state().table.sendTo(T, zu::proto::encodeFrame(type, payload));
    });
}

uint8_t sendBytes(int32_t T, FrameType type, const uint8_t* bytes, std::size_t n) {
    return orZero([&] {
        if (!validTerminal(T) || (n > 0 && !bytes)) return false;
        std::vector<uint8_t> frames;
        zu::proto::appendSplitFrames(frames, type, std::span<const uint8_t>(bytes, n));
        return state().table.sendTo(T, std::move(frames));
    });
}

uint8_t openLink() {
    LinkState& s = state();
    std::lock_guard lock(s.lifecycle);
    if (s.server) return 1;
    const auto settings = zu::comm::settingsFromEnvironment();
    if (!settings) return 0;
    auto server = std::make_unique<Server>(s.table, *settings);
    if (!server->listen()) return 0;
    // The slots exist before the first terminal can be accepted.
    s.table.open(*settings, server->port());
    try {
        server->run();
    } catch (...) {
        s.table.close();  // nobody was accepted: nothing to let go of
        throw;            // the server closes its port as it goes
    }
    s.server = std::move(server);
    return 1;
}

void closeLink() {
    LinkState& s = state();
    std::lock_guard lock(s.lifecycle);
    if (!s.server) return;
    // Once the table is closed (the one step that can fail, and then changes nothing), every
    // step is certain: the link ends closed.
    SlotTable::Detached detached = s.table.close();
    s.server->stop();
    detached = {};  // the connections go before the I/O context they belong to
    s.server.reset();
}

}  // namespace

extern "C" {

ZUCOMM_API uint8_t ZUCOMM_CALL ConfigZu(int32_t, int32_t) { return orZero(openLink); }

ZUCOMM_API uint8_t ZUCOMM_CALL ZuNterm(void) {
    return orZero([] { return state().table.slotCount(); });
}

ZUCOMM_API void ZUCOMM_CALL ZuClose(void) {
    try {
        closeLink();
    } catch (...) {
        // The table refused its lock: the link stays open, and a later ZuClose closes it.
    }
}

ZUCOMM_API void ZUCOMM_CALL ZuIPInfo(ZuText out, uint8_t slot) {
    orEmpty(out, [&] { state().table.ipText(out, slot); });
}

ZUCOMM_API void ZUCOMM_CALL ZuIDInfo(ZuText out, uint8_t slot) {
    orEmpty(out, [&] { state().table.idText(out, slot); });
}

ZUCOMM_API void ZUCOMM_CALL ZuPorta(ZuText out) {
    orEmpty(out, [&] { state().table.portText(out); });
}

ZUCOMM_API void ZUCOMM_CALL ZuATVInfo(ZuText out) {
    orEmpty(out, [&] { state().table.liveCountText(out); });
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuGet(uint8_t t) {
    return orZero([&] { return state().table.takeKey(t); });
}

ZUCOMM_API void ZUCOMM_CALL ZuGetStr(ZuText out, uint8_t t) {
    orEmpty(out, [&] { state().table.takeData(out, t); });
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuExibirCaracter(uint8_t t, uint8_t character) {
    return sendFrame(t, FrameType::DisplayChar, std::span<const uint8_t>(&character, 1));
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuExibirTexto(int32_t T, const char* text) {
    return sendBytes(T, FrameType::DisplayText, reinterpret_cast<const uint8_t*>(text),
                     text ? std::strlen(text) : 0);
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
    if (n < 0) return 0;
    return sendBytes(T, FrameType::SerialData, bytes, static_cast<std::size_t>(n));
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuPrint(int32_t T, uint8_t character) {
    return sendFrame(T, FrameType::Parallel, std::span<const uint8_t>(&character, 1));
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuAciona(int32_t T, int32_t code) {
    return sendFrame(T, FrameType::Actuate, zu::proto::i32Payload(code));
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuGset(int32_t T) {
    return orZero([&] {
        if (!validTerminal(T)) return false;
        return state().table.discardDataAndSend(T,
                                                zu::proto::encodeFrame(FrameType::ConfigRequest));
    });
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuSset(int32_t T) { return sendFrame(T, FrameType::ConfigAnnounce); }

ZUCOMM_API uint8_t ZUCOMM_CALL ZuSend(int32_t T, const uint8_t* bytes, int32_t n) {
    if (n < 0) return 0;
    return sendBytes(T, FrameType::SendData, bytes, static_cast<std::size_t>(n));
}

ZUCOMM_API uint8_t ZUCOMM_CALL ZuApagainfo(int32_t T) {
    return orZero([&] { return validTerminal(T) && state().table.forget(T); });
}

}  // extern "C"
