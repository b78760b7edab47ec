#pragma once

#include <asio/ip/address_v4.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/Liveness.h"

namespace zu::comm {

// What the link reads from the environment when it opens.
struct Settings {
    static constexpr uint16_t kDefaultPort = 1001;
    static constexpr const char* kDefaultBind = "0.0.0.0";  // every address of the computer
    static constexpr uint8_t kDefaultSlots = 32;
    static constexpr std::chrono::milliseconds kDefaultHello{5000};
    static constexpr std::chrono::milliseconds kDefaultHeartbeat = proto::kDefaultHeartbeat;
    static constexpr std::chrono::milliseconds kDefaultGrace{2000};
    // Well past a terminal's idle bound (6 s) and its reconnect back-off (at most 4 s).
    static constexpr std::chrono::milliseconds kDefaultRebind{30000};

    uint16_t port = kDefaultPort;                     // ZUCOMM_PORT, 0 = the system picks one
    std::string bindAddress = kDefaultBind;           // ZUCOMM_BIND
    uint8_t slots = kDefaultSlots;                    // ZUCOMM_SLOTS, 1..255
    std::chrono::milliseconds hello = kDefaultHello;  // ZUCOMM_HELLO_MS
    std::chrono::milliseconds heartbeat = kDefaultHeartbeat;  // ZUCOMM_HEARTBEAT_MS
    // How long keys and bytes of a terminal whose connection ended stay takeable.
    std::chrono::milliseconds grace = kDefaultGrace;  // ZUCOMM_GRACE_MS, 0..60000
    // How long a terminal number stays with the address it last came from once its
    // connection has ended: another address is refused it meanwhile.
    std::chrono::milliseconds rebind = kDefaultRebind;  // ZUCOMM_REBIND_MS, 1..600000
    // Slots one address may hold over live connections; 0: no cap.
    uint8_t slotsPerAddress = 0;  // ZUCOMM_SLOTS_PER_ADDRESS, 1..255

    // A terminal silent for this long is taken as gone.
    std::chrono::milliseconds idle() const { return proto::idleBound(heartbeat); }
};

// Where the link listens, as the environment spells it: ZUCOMM_PORT and ZUCOMM_BIND as written
// (each its default when unset or empty) and what the link takes them for. The link does not
// open when either is unusable; a program that tells why it did not open reads the same.
struct ListenSettings {
    std::string portText;
    std::optional<uint16_t> port;  // nullopt: portText is not a port
    std::string bindText;
    std::optional<asio::ip::address_v4> bind;  // nullopt: bindText is not an IPv4 address
};

ListenSettings listenSettingsFromEnvironment();

// Reads the settings. An unusable port or bind address gives nullopt (the link then does not
// open, rather than listening somewhere the user did not ask for); an unusable slot count or
// timing value falls back to its default.
std::optional<Settings> settingsFromEnvironment();

}  // namespace zu::comm
