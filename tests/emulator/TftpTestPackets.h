#pragma once

// TFTP datagrams written and read out by hand, byte by byte as RFC 1350 and 2347 lay
// them out, so the server's tests do not lean on the server's own encoder.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zu::emu::tftp::test {

using Bytes = std::vector<uint8_t>;
using OptionList = std::vector<std::pair<std::string, std::string>>;

inline void put16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

inline void putText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

inline Bytes request(uint16_t opcode, const std::string& name, const OptionList& options = {},
                     const std::string& mode = "octet") {
    Bytes out;
    put16(out, opcode);
    putText(out, name);
    putText(out, mode);
    for (const auto& [key, value] : options) {
        putText(out, key);
        putText(out, value);
    }
    return out;
}

inline Bytes wrq(const OptionList& options = {}, const std::string& mode = "octet") {
    return request(2, "firmware.bin", options, mode);
}

inline Bytes data(uint16_t block, const Bytes& payload) {
    Bytes out;
    // Room for all of it up front: GCC 12 warns (-Wstringop-overread) about the copy a
    // growing insert would make of the header.
    out.reserve(4 + payload.size());
    put16(out, 3);
    put16(out, block);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline Bytes error(uint16_t code, const std::string& text) {
    Bytes out;
    put16(out, 5);
    put16(out, code);
    putText(out, text);
    return out;
}

// A reply read back: opcode, ACK block or ERROR code, OACK options in order.
struct Reply {
    uint16_t opcode = 0;
    uint16_t number = 0;  // ACK block, ERROR code
    std::string text;     // ERROR text
    OptionList options;   // OACK
};

inline Reply readReply(const Bytes& d) {
    Reply r;
    if (d.size() < 2) return r;
    r.opcode = static_cast<uint16_t>(d[0] << 8 | d[1]);
    if (r.opcode == 6) {
        std::vector<std::string> parts;
        std::string part;
        for (size_t i = 2; i < d.size(); ++i) {
            if (d[i] == 0)
                parts.push_back(std::exchange(part, {}));
            else
                part += static_cast<char>(d[i]);
        }
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
            r.options.emplace_back(parts[i], parts[i + 1]);
        return r;
    }
    if (d.size() >= 4) r.number = static_cast<uint16_t>(d[2] << 8 | d[3]);
    if (r.opcode == 5 && d.size() > 4) r.text.assign(d.begin() + 4, d.end() - (d.back() == 0));
    return r;
}

// A file whose bytes depend on their position, so a lost, doubled or moved block shows.
inline Bytes pattern(size_t size) {
    Bytes out(size);
    uint32_t x = 0x12345678;
    for (auto& b : out) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return out;
}

}  // namespace zu::emu::tftp::test
