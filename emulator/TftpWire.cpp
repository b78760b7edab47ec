#include "emulator/TftpWire.h"

#include <algorithm>
#include <cctype>

namespace zu::emu::tftp {

namespace {

uint16_t read16(std::span<const uint8_t> d, size_t at) {
    return static_cast<uint16_t>(d[at] << 8 | d[at + 1]);
}

void put16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value & 0xff));
}

void putText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Splits the zero-terminated strings after the opcode; nothing when the last is unterminated.
std::optional<std::vector<std::string>> strings(std::span<const uint8_t> d) {
    std::vector<std::string> out;
    size_t start = 2;
    for (size_t i = 2; i < d.size(); ++i) {
        if (d[i] != 0) continue;
        out.emplace_back(reinterpret_cast<const char*>(d.data() + start), i - start);
        start = i + 1;
    }
    if (start != d.size()) return std::nullopt;
    return out;
}

}  // namespace

Incoming decode(std::span<const uint8_t> d) {
    Incoming in;
    if (d.size() < 4) return in;
    switch (read16(d, 0)) {
        case 1:
        case 2: {
            const auto parts = strings(d);
            if (!parts || parts->size() < 2 || parts->size() % 2 != 0 || (*parts)[0].empty())
                return in;
            in.fileName = (*parts)[0];
            in.mode = lower((*parts)[1]);
            for (size_t i = 2; i < parts->size(); i += 2)
                in.options.emplace_back(lower((*parts)[i]), (*parts)[i + 1]);
            in.kind = read16(d, 0) == 1 ? Incoming::Kind::ReadRequest
                                        : Incoming::Kind::WriteRequest;
            return in;
        }
        case 3:
            in.kind = Incoming::Kind::Data;
            in.block = read16(d, 2);
            in.payload = d.subspan(4);
            return in;
        case 4:
            if (d.size() != 4) return in;
            in.kind = Incoming::Kind::Ack;
            in.block = read16(d, 2);
            return in;
        case 5:
            in.kind = Incoming::Kind::Error;
            in.errorCode = read16(d, 2);
            return in;
        case 6: in.kind = Incoming::Kind::Oack; return in;
        default: return in;
    }
}

Bytes encodeAck(uint16_t block) {
    Bytes out;
    put16(out, 4);
    put16(out, block);
    return out;
}

Bytes encodeError(uint16_t code, const std::string& text) {
    Bytes out;
    put16(out, 5);
    put16(out, code);
    putText(out, text);
    return out;
}

Bytes encodeOack(const std::vector<std::pair<std::string, std::string>>& options) {
    Bytes out;
    put16(out, 6);
    for (const auto& [name, value] : options) {
        putText(out, name);
        putText(out, value);
    }
    return out;
}

}  // namespace zu::emu::tftp
