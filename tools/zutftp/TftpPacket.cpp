#include "tools/zutftp/TftpPacket.h"

#include <algorithm>

namespace zu::tftp {

namespace {

void putU16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
}

uint16_t getU16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

void putText(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

}  // namespace

Bytes makeWriteRequest(std::string_view remoteName, std::string_view mode) {
    Bytes out;
    out.reserve(4 + remoteName.size() + mode.size());
    putU16(out, static_cast<uint16_t>(Opcode::Wrq));
    putText(out, remoteName);
    putText(out, mode);
    return out;
}

Bytes makeData(uint16_t block, std::span<const uint8_t> payload) {
    Bytes out;
    out.reserve(4 + payload.size());
    putU16(out, static_cast<uint16_t>(Opcode::Data));
    putU16(out, block);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes makeAck(uint16_t block) {
    Bytes out;
    putU16(out, static_cast<uint16_t>(Opcode::Ack));
    putU16(out, block);
    return out;
}

Bytes makeError(uint16_t code, std::string_view text) {
    Bytes out;
    putU16(out, static_cast<uint16_t>(Opcode::Error));
    putU16(out, code);
    putText(out, text);
    return out;
}

std::optional<Packet> parsePacket(std::span<const uint8_t> datagram) {
    if (datagram.size() < 4) return std::nullopt;
    Packet p;
    const uint16_t op = getU16(datagram, 0);
    switch (op) {
    case static_cast<uint16_t>(Opcode::Data):
        p.opcode = Opcode::Data;
        p.block = getU16(datagram, 2);
        p.payload = datagram.subspan(4);
        return p;
    case static_cast<uint16_t>(Opcode::Ack):
        p.opcode = Opcode::Ack;
        p.block = getU16(datagram, 2);
        return p;
    case static_cast<uint16_t>(Opcode::Error): {
        p.opcode = Opcode::Error;
        p.errorCode = getU16(datagram, 2);
        const auto text = datagram.subspan(4);
        const auto end = std::find(text.begin(), text.end(), uint8_t{0});
        p.errorText.assign(text.begin(), end);
        return p;
    }
    case static_cast<uint16_t>(Opcode::Rrq):
    case static_cast<uint16_t>(Opcode::Wrq):
    case static_cast<uint16_t>(Opcode::Oack):
        p.opcode = static_cast<Opcode>(op);
        return p;
    default:
        return std::nullopt;
    }
}

}  // namespace zu::tftp
