#include "protocol/Payloads.h"

namespace zu::proto {

HelloPayload helloPayload(const Hello& hello) {
    return {'Z', 'U', hello.version, hello.terminal, hello.display, hello.keyboard};
}

std::optional<Hello> parseHello(std::span<const uint8_t> payload) {
    if (payload.size() != 6 || payload[0] != 'Z' || payload[1] != 'U') return std::nullopt;
    return Hello{payload[2], payload[3], payload[4], payload[5]};
}

bool hasKnownTypes(const Hello& hello) {
    return hello.display <= kMaxDisplayType && hello.keyboard <= kMaxKeyboardType;
}

std::array<uint8_t, 2> welcomePayload(const Welcome& welcome) {
    return {welcome.version, welcome.slot};
}

std::optional<Welcome> parseWelcome(std::span<const uint8_t> payload) {
    if (payload.size() != 2) return std::nullopt;
    return Welcome{payload[0], payload[1]};
}

std::array<uint8_t, 1> refusePayload(RefuseReason reason) { return {static_cast<uint8_t>(reason)}; }

std::optional<uint8_t> parseRefuse(std::span<const uint8_t> payload) {
    if (payload.size() != 1) return std::nullopt;
    return payload[0];
}

void putI32(uint8_t* out, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    out[0] = static_cast<uint8_t>(u >> 24);
    out[1] = static_cast<uint8_t>(u >> 16);
    out[2] = static_cast<uint8_t>(u >> 8);
    out[3] = static_cast<uint8_t>(u);
}

int32_t getI32(const uint8_t* in) {
    const uint32_t u = (static_cast<uint32_t>(in[0]) << 24) | (static_cast<uint32_t>(in[1]) << 16) |
                       (static_cast<uint32_t>(in[2]) << 8) | static_cast<uint32_t>(in[3]);
    return static_cast<int32_t>(u);
}

std::array<uint8_t, 4> i32Payload(int32_t value) {
    std::array<uint8_t, 4> out{};
    putI32(out.data(), value);
    return out;
}

std::optional<int32_t> parseI32(std::span<const uint8_t> payload) {
    if (payload.size() != 4) return std::nullopt;
    return getI32(payload.data());
}

std::array<uint8_t, 8> cursorPayload(int32_t line, int32_t column) {
    std::array<uint8_t, 8> out{};
    putI32(out.data(), line);
    putI32(out.data() + 4, column);
    return out;
}

std::optional<CursorPosition> parseCursor(std::span<const uint8_t> payload) {
    if (payload.size() != 8) return std::nullopt;
    return CursorPosition{getI32(payload.data()), getI32(payload.data() + 4)};
}

}  // namespace zu::proto
