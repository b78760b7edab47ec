#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "emulator/TerminalDevice.h"
#include "protocol/FrameDecoder.h"

namespace zu::emu {

// The terminal's end of one connection, without the socket: cuts the host's bytes into
// frames, checks them, answers the link-level ones and hands the rest to the device.
// The first frame from the host must be WELCOME or REFUSE (HEARTBEAT aside).
class HostStream {
public:
    struct Result {
        std::vector<uint8_t> reply;  // encoded frames to send back, in order
        std::optional<uint8_t> welcomedSlot;
        std::optional<uint8_t> refuseReason;
        bool protocolError = false;  // the connection must close
        bool configWritten = false;  // a record was applied: close and reboot
        // True when nothing more may be read on this connection.
        bool finished() const { return refuseReason || protocolError || configWritten; }
    };

    explicit HostStream(TerminalDevice& device) : m_device(device) {}

    // The HELLO frame a terminal opens a connection with.
    static std::vector<uint8_t> hello(int number, Display display, Keyboard keyboard);

    // Feeds bytes as they arrive. Once a result is finished(), further bytes are ignored.
    void receive(std::span<const uint8_t> bytes, Result& result);

    bool welcomed() const { return m_slot >= 0; }
    int slot() const { return m_slot; }

private:
    void handle(const proto::Frame& frame, Result& result);

    TerminalDevice& m_device;
    proto::FrameDecoder m_decoder;
    int m_slot = -1;
    bool m_finished = false;
};

}  // namespace zu::emu
