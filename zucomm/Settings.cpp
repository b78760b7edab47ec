/*
 * Builds the link's settings from environment variables. The port and bind address are read first,
 * each kept as text and as a parsed value, and either one failing to parse ends the read with
 * nullopt. The remaining values are independent: a bad one keeps its own default and does not
 * affect the others.
 */
#include "zucomm/Settings.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "protocol/DecimalInRange.h"

namespace zu::comm {

namespace {

// The variable's number in min..max; nullopt when it is unset or anything else.
std::optional<uint32_t> decimalVariable(const char* name, uint32_t min, uint32_t max) {
    const char* text = std::getenv(name);
    return text ? proto::decimalInRange(text, min, max) : std::nullopt;
}

// A value outside the bounds is not clamped: with the default bounds, both 0 and 700000 give the
// fallback.
std::chrono::milliseconds millisecondsOr(const char* name, std::chrono::milliseconds fallback,
                                         uint32_t min = 1, uint32_t max = 600000) {
    const auto v = decimalVariable(name, min, max);
    return v ? std::chrono::milliseconds(*v) : fallback;
}

// The variable's text; the fallback when it is unset or empty.
std::string textOr(const char* name, std::string fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::string(text) : std::move(fallback);
}

}  // namespace

ListenSettings listenSettingsFromEnvironment() {
    ListenSettings l;
    l.portText = textOr("ZUCOMM_PORT", std::to_string(Settings::kDefaultPort));
    // "0" gives a port that is present and holds 0, so the later check lets it through; "70000"
    // leaves the port empty.
    if (const auto v = proto::decimalInRange(l.portText, 0, 65535))
        l.port = static_cast<uint16_t>(*v);
    l.bindText = textOr("ZUCOMM_BIND", Settings::kDefaultBind);
    std::error_code ec;
    const asio::ip::address_v4 address = asio::ip::make_address_v4(l.bindText, ec);
    if (!ec) l.bind = address;
    return l;
}

std::optional<Settings> settingsFromEnvironment() {
    const ListenSettings listen = listenSettingsFromEnvironment();
    if (!listen.port || !listen.bind) return std::nullopt;
    Settings s;
    s.port = *listen.port;
    s.bindAddress = listen.bindText;
    if (const auto v = decimalVariable("ZUCOMM_SLOTS", 1, 255)) s.slots = static_cast<uint8_t>(*v);
    s.hello = millisecondsOr("ZUCOMM_HELLO_MS", Settings::kDefaultHello);
    s.heartbeat = millisecondsOr("ZUCOMM_HEARTBEAT_MS", Settings::kDefaultHeartbeat);
    // Unlike the other times this may be 0: the grace then ends at the moment of release, and the
    // slot's next lookup frees it.
    s.grace = millisecondsOr("ZUCOMM_GRACE_MS", Settings::kDefaultGrace, 0, 60000);
    s.rebind = millisecondsOr("ZUCOMM_REBIND_MS", Settings::kDefaultRebind);
    // 0 is out of range here, but it leaves the default, which is also 0 and means no cap.
    if (const auto v = decimalVariable("ZUCOMM_SLOTS_PER_ADDRESS", 1, 255))
        s.slotsPerAddress = static_cast<uint8_t>(*v);
    return s;
}

}  // namespace zu::comm
