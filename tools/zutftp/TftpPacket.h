#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zu::tftp {

// TFTP opcodes (RFC 1350, plus OACK of RFC 2347, which we never ask for).
enum class Opcode : uint16_t { Rrq = 1, Wrq = 2, Data = 3, Ack = 4, Error = 5, Oack = 6 };

// Error codes of RFC 1350.
enum ErrorCode : uint16_t {
    kNotDefined = 0,
    kFileNotFound = 1,
    kAccessViolation = 2,
    kDiskFull = 3,
    kIllegalOperation = 4,
    kUnknownTransferId = 5,
    kFileExists = 6,
    kNoSuchUser = 7,
};

using Bytes = std::vector<uint8_t>;

Bytes makeWriteRequest(std::string_view remoteName, std::string_view mode = "octet");
Bytes makeData(uint16_t block, std::span<const uint8_t> payload);
Bytes makeAck(uint16_t block);
Bytes makeError(uint16_t code, std::string_view text);

// A received packet, as far as a writing client cares.
struct Packet {
    Opcode opcode{};
    uint16_t block = 0;      // DATA, ACK
    uint16_t errorCode = 0;  // ERROR
    std::string errorText;   // ERROR (up to the terminating zero, or the end)
    std::span<const uint8_t> payload;  // DATA, points into the parsed buffer
};

// Nothing for datagrams too short to hold their opcode's fields or with an unknown opcode.
std::optional<Packet> parsePacket(std::span<const uint8_t> datagram);

}  // namespace zu::tftp
