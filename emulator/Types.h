#pragma once

#include <cstdint>
#include <string>

#include "protocol/Liveness.h"

namespace zu::emu {

// Display and keyboard kinds, numbered as the hello frame and the configuration record
// (positions 2 and 1) number them.
enum class Display : uint8_t { D16x2 = 0, D40x2 = 1, D20x4 = 2 };
enum class Keyboard : uint8_t { Keys16 = 0, Keys20 = 1, Numeric = 2, Qwerty = 3, Ps2 = 4 };

// Connecting: dialling, or waiting for the host's welcome (also while backing off after a
// drop). Refused: the host refused the hello; the terminal tries again later.
// Rebooting: applying a written configuration record before it dials again.
enum class TerminalLinkState { Connecting, Connected, Rebooting, Stopped, Refused };

const char* terminalLinkStateName(TerminalLinkState state);

struct DisplaySize {
    int rows;
    int columns;
};
DisplaySize displaySize(Display display);

// A record byte past the last kind selects the last kind, as the service tool's radio
// groups read it.
Display displayFromByte(uint8_t value);
Keyboard keyboardFromByte(uint8_t value);

struct TerminalOptions {
    int number = 1;  // 0..255, sent in HELLO
    Display display = Display::D16x2;
    Keyboard keyboard = Keyboard::Keys16;
    std::string host = "127.0.0.1";
    uint16_t port = 1001;
    std::string config;  // record bytes 1..L (182..255); empty: a default 183-byte record
    // Send HEARTBEAT after this long without sending.
    int heartbeatMs = static_cast<int>(proto::kDefaultHeartbeat.count());
    int reconnectMinMs = 250;   // first back-off after a drop; doubles per failed attempt
    int reconnectMaxMs = 4000;  // back-off ceiling
    int refusedRetryMs = 3000;  // wait after a REFUSE before the next attempt
    int rebootMs = 1000;        // time spent Rebooting after a configuration write
    size_t logLimit =
        size_t{64} * 1024;  // serial and parallel logs keep their last this many bytes
};

// Throws std::invalid_argument naming the first option that is out of range.
void validate(const TerminalOptions& options);

}  // namespace zu::emu
