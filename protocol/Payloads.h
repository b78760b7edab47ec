#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "protocol/Frame.h"

// Builders and parsers for the fixed-layout payloads.
namespace zu::proto {

enum class DisplayType : uint8_t { Lines16x2 = 0, Lines40x2 = 1, Lines20x4 = 2 };
enum class KeyboardType : uint8_t { Keys16 = 0, Keys20 = 1, Numeric = 2, Qwerty = 3, Ps2 = 4 };

inline constexpr uint8_t kMaxDisplayType = 2;
inline constexpr uint8_t kMaxKeyboardType = 4;

enum class RefuseReason : uint8_t {
    VersionNotSupported = 1,
    NumberHeldElsewhere = 2,
    NoFreeSlot = 3,
    BadHello = 4,
};

struct Hello {
    uint8_t version = kVersion;
    uint8_t terminal = 0;
    uint8_t display = 0;
    uint8_t keyboard = 0;

    bool operator==(const Hello&) const = default;
};

struct Welcome {
    uint8_t version = kVersion;
    uint8_t slot = 0;

    bool operator==(const Welcome&) const = default;
};

using HelloPayload = std::array<uint8_t, 6>;

HelloPayload helloPayload(const Hello& hello);
// The hello's fields when the payload has the 6 bytes and the 'Z' 'U' mark; any version.
std::optional<Hello> parseHello(std::span<const uint8_t> payload);
// True when display and keyboard name known types.
bool hasKnownTypes(const Hello& hello);

std::array<uint8_t, 2> welcomePayload(const Welcome& welcome);
std::optional<Welcome> parseWelcome(std::span<const uint8_t> payload);

std::array<uint8_t, 1> refusePayload(RefuseReason reason);
// The reason byte as sent; nullopt when the payload is not one byte.
std::optional<uint8_t> parseRefuse(std::span<const uint8_t> payload);

// Big-endian signed 32-bit numbers.
std::array<uint8_t, 4> i32Payload(int32_t value);
std::optional<int32_t> parseI32(std::span<const uint8_t> payload);
void putI32(uint8_t* out, int32_t value);
int32_t getI32(const uint8_t* in);

// CURSOR: line then column.
std::array<uint8_t, 8> cursorPayload(int32_t line, int32_t column);
struct CursorPosition {
    int32_t line = 0;
    int32_t column = 0;
    bool operator==(const CursorPosition&) const = default;
};
std::optional<CursorPosition> parseCursor(std::span<const uint8_t> payload);

}  // namespace zu::proto
