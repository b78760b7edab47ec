/*
 * Writes protocol frames and judges them against one table of types. On the wire a frame is a
 * two-byte length, high byte first, then the type byte and the payload; the length counts the type
 * byte too. The lookups and validateFrame share the table, while the encoders do not consult it:
 * they enforce only the general payload limit, so direction and per-type size are checked only by
 * calling validateFrame.
 */
#include "protocol/Frame.h"

#include <stdexcept>

namespace zu::proto {

namespace {

// Both size limits are inclusive and count payload bytes without the type byte; equal limits mean
// a fixed size.
struct TypeRule {
    FrameType type;
    const char* name;
    bool fromTerminal;
    bool fromHost;
    std::size_t minPayload;
    std::size_t maxPayload;
};

// A type without a row here is unknown to validateFrame, though appendFrame would still write it.
constexpr TypeRule kRules[] = {
    {FrameType::Hello, "HELLO", true, false, 6, 6},
    {FrameType::Heartbeat, "HEARTBEAT", true, true, 0, 0},
    {FrameType::Keys, "KEYS", true, false, 1, kMaxKeysPerFrame},
    {FrameType::Data, "DATA", true, false, 0, kMaxPayload},
    {FrameType::Welcome, "WELCOME", false, true, 2, 2},
    {FrameType::Refuse, "REFUSE", false, true, 1, 1},
    {FrameType::DisplayText, "DISPLAY_TEXT", false, true, 0, kMaxPayload},
    {FrameType::DisplayChar, "DISPLAY_CHAR", false, true, 1, 1},
    {FrameType::DisplayClear, "DISPLAY_CLEAR", false, true, 0, 0},
    {FrameType::Cursor, "CURSOR", false, true, 8, 8},
    {FrameType::SerialOpen, "SERIAL_OPEN", false, true, 4, 4},
    {FrameType::SerialClose, "SERIAL_CLOSE", false, true, 4, 4},
    {FrameType::SerialData, "SERIAL_DATA", false, true, 0, kMaxPayload},
    {FrameType::Parallel, "PARALLEL", false, true, 1, 1},
    {FrameType::Actuate, "ACTUATE", false, true, 4, 4},
    {FrameType::ConfigRequest, "CONFIG_REQUEST", false, true, 0, 0},
    {FrameType::ConfigAnnounce, "CONFIG_ANNOUNCE", false, true, 0, 0},
    {FrameType::SendData, "SEND_DATA", false, true, 0, kMaxPayload},
};

// Takes the raw byte, so a value off the wire can be looked up before it is known to be a
// FrameType.
const TypeRule* findRule(uint8_t type) {
    for (const auto& rule : kRules) {
        if (static_cast<uint8_t>(rule.type) == type) return &rule;
    }
    return nullptr;
}

}  // namespace

bool isKnownType(uint8_t type) { return findRule(type) != nullptr; }

const char* typeName(FrameType type) {
    const TypeRule* rule = findRule(static_cast<uint8_t>(type));
    return rule ? rule->name : "?";
}

// The first failure wins, in the order type, direction, size: an empty KEYS frame from the host
// gives WrongDirection, not BadSize.
FrameCheck validateFrame(FrameType type, std::size_t payloadSize, Direction from) {
    const TypeRule* rule = findRule(static_cast<uint8_t>(type));
    if (!rule) return FrameCheck::UnknownType;
    const bool allowed = from == Direction::TerminalToHost ? rule->fromTerminal : rule->fromHost;
    if (!allowed) return FrameCheck::WrongDirection;
    if (payloadSize < rule->minPayload || payloadSize > rule->maxPayload)
        return FrameCheck::BadSize;
    return FrameCheck::Ok;
}

void appendFrame(std::vector<uint8_t>& out, FrameType type, std::span<const uint8_t> payload) {
    // Checked before out is touched, so a throw leaves it unchanged.
    if (payload.size() > kMaxPayload)
        throw std::length_error("frame payload longer than 1023 bytes");
    // At least 1 even for an empty payload. For 300 payload bytes it is 301, written as 0x01 0x2D.
    const std::size_t length = payload.size() + 1;
    out.reserve(out.size() + kHeaderSize + length);
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length & 0xFF));
    out.push_back(static_cast<uint8_t>(type));
    out.insert(out.end(), payload.begin(), payload.end());
}

std::vector<uint8_t> encodeFrame(FrameType type, std::span<const uint8_t> payload) {
    std::vector<uint8_t> out;
    appendFrame(out, type, payload);
    return out;
}

void appendSplitFrames(std::vector<uint8_t>& out, FrameType type, std::span<const uint8_t> bytes) {
    // No bytes still make one frame with an empty payload; the loop below would write none.
    if (bytes.empty()) {
        appendFrame(out, type);
        return;
    }
    // Rounds up: 2500 bytes make 3 frames, of 1023, 1023 and 454 bytes.
    const std::size_t frames = (bytes.size() + kMaxPayload - 1) / kMaxPayload;
    // bytes must not point into out, since growing out may move its storage.
    out.reserve(out.size() + bytes.size() + frames * (kHeaderSize + 1));
    while (!bytes.empty()) {
        const std::size_t n = bytes.size() < kMaxPayload ? bytes.size() : kMaxPayload;
        appendFrame(out, type, bytes.first(n));
        bytes = bytes.subspan(n);
    }
}

}  // namespace zu::proto
