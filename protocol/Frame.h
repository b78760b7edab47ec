#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Frames of the terminal link wire protocol (docs/protocol.md):
// a 2-byte big-endian length, a type byte, then the payload.
namespace zu::proto {

inline constexpr uint8_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 2;         // the length field
inline constexpr std::size_t kMaxFrameLength = 1024;  // type byte + payload
inline constexpr std::size_t kMaxPayload = kMaxFrameLength - 1;
inline constexpr std::size_t kMaxKeysPerFrame = 255;

enum class FrameType : uint8_t {
    Hello = 0x01,
    Heartbeat = 0x02,
    Keys = 0x10,
    Data = 0x11,
    Welcome = 0x81,
    Refuse = 0x82,
    DisplayText = 0xA0,
    DisplayChar = 0xA1,
    DisplayClear = 0xA2,
    Cursor = 0xA3,
    SerialOpen = 0xA4,
    SerialClose = 0xA5,
    SerialData = 0xA6,
    Parallel = 0xA7,
    Actuate = 0xA8,
    ConfigRequest = 0xB0,
    ConfigAnnounce = 0xB1,
    SendData = 0xB2,
};

// Which side sent a frame.
enum class Direction { TerminalToHost, HostToTerminal };

// One decoded frame. The type may hold a byte that names no known type; validateFrame says so.
struct Frame {
    FrameType type = FrameType::Heartbeat;
    std::vector<uint8_t> payload;

    bool operator==(const Frame&) const = default;
};

enum class FrameCheck {
    Ok,
    UnknownType,
    WrongDirection,
    BadSize,
};

// True when the byte names a type of this protocol version.
bool isKnownType(uint8_t type);

// Name of the type as the protocol document writes it ("HELLO", "KEYS"...); "?" when unknown.
const char* typeName(FrameType type);

// Checks the type, its direction and its payload size.
FrameCheck validateFrame(FrameType type, std::size_t payloadSize, Direction from);
inline FrameCheck validateFrame(const Frame& frame, Direction from) {
    return validateFrame(frame.type, frame.payload.size(), from);
}

// Appends one encoded frame to out. Throws std::length_error when the payload is longer than
// kMaxPayload.
void appendFrame(std::vector<uint8_t>& out, FrameType type, std::span<const uint8_t> payload = {});

// The encoded bytes of one frame.
std::vector<uint8_t> encodeFrame(FrameType type, std::span<const uint8_t> payload = {});
inline std::vector<uint8_t> encodeFrame(const Frame& frame) {
    return encodeFrame(frame.type, frame.payload);
}

// Appends the bytes as frames of the given type of at most kMaxPayload bytes each, in order;
// no bytes give one frame with an empty payload.
void appendSplitFrames(std::vector<uint8_t>& out, FrameType type, std::span<const uint8_t> bytes);

}  // namespace zu::proto
