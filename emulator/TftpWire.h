#pragma once

// The datagrams the firmware-loading server reads and writes, as the server sees them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zu::emu::tftp {

using Bytes = std::vector<uint8_t>;

enum ErrorCode : uint16_t {
    kNotDefined = 0,
    kAccessViolation = 2,
    kDiskFull = 3,
    kIllegalOperation = 4,
    kUnknownTransferId = 5,
    kOptionRefused = 8,
};

struct Incoming {
    enum class Kind { ReadRequest, WriteRequest, Data, Ack, Error, Oack, Malformed } kind =
        Kind::Malformed;
    std::string fileName;  // requests
    std::string mode;      // requests
    std::vector<std::pair<std::string, std::string>> options;  // requests, names lower case
    uint16_t block = 0;                                        // DATA, ACK
    std::span<const uint8_t> payload;                          // DATA, into the datagram
    uint16_t errorCode = 0;                                    // ERROR
};

Incoming decode(std::span<const uint8_t> datagram);

Bytes encodeAck(uint16_t block);
Bytes encodeError(uint16_t code, const std::string& text);
Bytes encodeOack(const std::vector<std::pair<std::string, std::string>>& options);

}  // namespace zu::emu::tftp
