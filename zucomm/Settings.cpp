#include "zucomm/Settings.h"

#include <asio/ip/address_v4.hpp>
#include <cstdlib>

#include "protocol/DecimalInRange.h"

namespace zu::comm {

namespace {

// The variable's number in min..max; nullopt when it is unset or anything else.
std::optional<uint32_t> decimalVariable(const char* name, uint32_t min, uint32_t max) {
    const char* text = std::getenv(name);
    return text ? proto::decimalInRange(text, min, max) : std::nullopt;
}

std::chrono::milliseconds millisecondsOr(const char* name, std::chrono::milliseconds fallback,
                                         uint32_t min = 1, uint32_t max = 600000) {
    const auto v = decimalVariable(name, min, max);
    return v ? std::chrono::milliseconds(*v) : fallback;
}

}  // namespace

std::optional<Settings> settingsFromEnvironment() {
    Settings s;
    if (const char* port = std::getenv("ZUCOMM_PORT"); port && *port) {
        const auto v = proto::decimalInRange(port, 0, 65535);
        if (!v) return std::nullopt;
        s.port = static_cast<uint16_t>(*v);
    }
    if (const char* bind = std::getenv("ZUCOMM_BIND"); bind && *bind) {
        std::error_code ec;
        asio::ip::make_address_v4(bind, ec);
        if (ec) return std::nullopt;
        s.bindAddress = bind;
    }
    if (const auto v = decimalVariable("ZUCOMM_SLOTS", 1, 255)) s.slots = static_cast<uint8_t>(*v);
    s.hello = millisecondsOr("ZUCOMM_HELLO_MS", Settings::kDefaultHello);
    s.heartbeat = millisecondsOr("ZUCOMM_HEARTBEAT_MS", Settings::kDefaultHeartbeat);
    s.grace = millisecondsOr("ZUCOMM_GRACE_MS", Settings::kDefaultGrace, 0, 60000);
    s.rebind = millisecondsOr("ZUCOMM_REBIND_MS", Settings::kDefaultRebind);
    if (const auto v = decimalVariable("ZUCOMM_SLOTS_PER_ADDRESS", 1, 255))
        s.slotsPerAddress = static_cast<uint8_t>(*v);
    return s;
}

}  // namespace zu::comm
