#include "zucomm/Settings.h"

#include <asio/ip/address_v4.hpp>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace zu::comm {

std::optional<uint32_t> parseDecimal(const char* text, uint32_t min, uint32_t max) {
    if (!text || *text < '0' || *text > '9') return std::nullopt;
    const char* end = text + std::strlen(text);
    uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
    return value;
}

namespace {

std::chrono::milliseconds millisecondsOr(const char* name, std::chrono::milliseconds fallback,
                                         uint32_t min = 1, uint32_t max = 600000) {
    const auto v = parseDecimal(std::getenv(name), min, max);
    return v ? std::chrono::milliseconds(*v) : fallback;
}

}  // namespace

std::optional<Settings> settingsFromEnvironment() {
    Settings s;
    if (const char* port = std::getenv("ZUCOMM_PORT"); port && *port) {
        const auto v = parseDecimal(port, 0, 65535);
        if (!v) return std::nullopt;
        s.port = static_cast<uint16_t>(*v);
    }
    if (const char* bind = std::getenv("ZUCOMM_BIND"); bind && *bind) {
        std::error_code ec;
        asio::ip::make_address_v4(bind, ec);
        if (ec) return std::nullopt;
        s.bindAddress = bind;
    }
    if (const auto v = parseDecimal(std::getenv("ZUCOMM_SLOTS"), 1, 255))
        s.slots = static_cast<uint8_t>(*v);
    s.hello = millisecondsOr("ZUCOMM_HELLO_MS", Settings::kDefaultHello);
    s.heartbeat = millisecondsOr("ZUCOMM_HEARTBEAT_MS", Settings::kDefaultHeartbeat);
    s.grace = millisecondsOr("ZUCOMM_GRACE_MS", Settings::kDefaultGrace, 0, 60000);
    return s;
}

}  // namespace zu::comm
