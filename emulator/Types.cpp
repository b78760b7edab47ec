#include "emulator/Types.h"

#include <stdexcept>

#include "emulator/ConfigRecord.h"

namespace zu::emu {

const char* terminalLinkStateName(TerminalLinkState state) {
    switch (state) {
        case TerminalLinkState::Connecting:
            return "connecting";
        case TerminalLinkState::Connected:
            return "connected";
        case TerminalLinkState::Rebooting:
            return "rebooting";
        case TerminalLinkState::Stopped:
            return "stopped";
        case TerminalLinkState::Refused:
            return "refused";
    }
    return "unknown";
}

DisplaySize displaySize(Display display) {
    switch (display) {
        case Display::D40x2:
            return {2, 40};
        case Display::D20x4:
            return {4, 20};
        case Display::D16x2:
            break;
    }
    return {2, 16};
}

Display displayFromByte(uint8_t value) { return static_cast<Display>(value > 2 ? 2 : value); }

Keyboard keyboardFromByte(uint8_t value) { return static_cast<Keyboard>(value > 4 ? 4 : value); }

void validate(const TerminalOptions& options) {
    if (options.number < 0 || options.number > 255)
        throw std::invalid_argument("terminal number must be 0..255, not " +
                                    std::to_string(options.number));
    if (static_cast<uint8_t>(options.display) > 2)
        throw std::invalid_argument("unknown display kind");
    if (static_cast<uint8_t>(options.keyboard) > 4)
        throw std::invalid_argument("unknown keyboard kind");
    if (!options.config.empty() && !record::validSize(options.config.size()))
        throw std::invalid_argument("configuration record must hold 182..255 bytes, not " +
                                    std::to_string(options.config.size()));
    if (options.heartbeatMs < 1) throw std::invalid_argument("heartbeat must be positive");
    if (options.reconnectMinMs < 1 || options.reconnectMaxMs < options.reconnectMinMs)
        throw std::invalid_argument("reconnect back-off must be positive and min <= max");
    if (options.refusedRetryMs < 1 || options.rebootMs < 0)
        throw std::invalid_argument("retry and reboot times must not be negative");
    if (options.logLimit < 1) throw std::invalid_argument("log limit must be positive");
}

}  // namespace zu::emu
