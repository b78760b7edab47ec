/*
 * Runs the host's side of the conversation through two states, before and after WELCOME, told
 * apart by m_slot. receive() decodes bytes into frames, and handle() checks each one, settles the
 * link-level types itself and passes the others to the device. Outcomes and reply bytes gather in
 * the caller's Result, and a finished one shuts the stream for good.
 */
#include "emulator/HostStream.h"

#include "protocol/FrameLoop.h"
#include "protocol/Payloads.h"

namespace zu::emu {

std::vector<uint8_t> HostStream::hello(int number, Display display, Keyboard keyboard) {
    proto::Hello h;
    h.terminal = static_cast<uint8_t>(number);
    h.display = static_cast<uint8_t>(display);
    h.keyboard = static_cast<uint8_t>(keyboard);
    return proto::encodeFrame(proto::FrameType::Hello, proto::helloPayload(h));
}

void HostStream::receive(std::span<const uint8_t> bytes, Result& result) {
    if (m_finished) return;
    const auto run = proto::readFrames(m_decoder, bytes, [&](const proto::Frame& frame) {
        handle(frame, result);
        // Asks the loop to stop after a finishing frame, so that frames behind it in the same
        // bytes are not acted on.
        return !result.finished();
    });
    if (run == proto::FrameRun::BadFraming) result.protocolError = true;
    m_finished = result.finished();
}

void HostStream::handle(const proto::Frame& frame, Result& result) {
    using proto::FrameType;
    if (proto::validateFrame(frame, proto::Direction::HostToTerminal) != proto::FrameCheck::Ok) {
        result.protocolError = true;
        return;
    }
    switch (frame.type) {
        case FrameType::Heartbeat:
            return;
        case FrameType::Welcome: {
            const auto welcome = proto::parseWelcome(frame.payload);
            // A second welcome, or one for another protocol version, is a host fault.
            if (welcomed() || !welcome || welcome->version != proto::kVersion) {
                result.protocolError = true;
                return;
            }
            // Slot 0 is valid; leaving -1 is what makes welcomed() true.
            m_slot = welcome->slot;
            result.welcomedSlot = welcome->slot;
            return;
        }
        case FrameType::Refuse:
            if (welcomed()) {
                result.protocolError = true;
                return;
            }
            // An unreadable reason becomes 0 but still sets the optional, so the refusal finishes
            // the stream all the same.
            result.refuseReason = proto::parseRefuse(frame.payload).value_or(0);
            return;
        default:
            break;
    }
    if (!welcomed()) {
        result.protocolError = true;
        return;
    }
    if (m_device.handle(frame, result.reply) == TerminalDevice::Outcome::ConfigWritten)
        result.configWritten = true;
}

}  // namespace zu::emu
