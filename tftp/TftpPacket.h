#pragma once

// TFTP packets on the wire: RFC 1350 (RRQ, WRQ, DATA, ACK, ERROR) with the option extension of
// RFC 2347 (options in requests, OACK) and the option names of RFC 2348, 2349 and 7440.
// Both ends use it: zutftp and the emulator's server. Standard library only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zu::tftp {

enum class Opcode : uint16_t { Rrq = 1, Wrq = 2, Data = 3, Ack = 4, Error = 5, Oack = 6 };

// Error codes of RFC 1350, and 8 of RFC 2347 (the request's options are refused).
enum ErrorCode : uint16_t {
    kNotDefined = 0,
    kFileNotFound = 1,
    kAccessViolation = 2,
    kDiskFull = 3,
    kIllegalOperation = 4,
    kUnknownTransferId = 5,
    kFileExists = 6,
    kNoSuchUser = 7,
    kOptionRefused = 8,
};

// Option names as we send them; received names are compared without regard to case.
inline constexpr std::string_view kOptBlockSize = "blksize";      // RFC 2348
inline constexpr std::string_view kOptTimeout = "timeout";        // RFC 2349
inline constexpr std::string_view kOptTransferSize = "tsize";     // RFC 2349
inline constexpr std::string_view kOptWindowSize = "windowsize";  // RFC 7440

// The ranges the RFCs allow for the numeric options.
inline constexpr uint64_t kMinBlockSize = 8, kMaxBlockSize = 65464;
inline constexpr uint64_t kMinTimeout = 1, kMaxTimeout = 255;
inline constexpr uint64_t kMinWindowSize = 1, kMaxWindowSize = 65535;

inline constexpr std::size_t kDefaultBlockSize = 512;  // RFC 1350, when no blksize is agreed
inline constexpr std::size_t kDataHeaderSize = 4;      // opcode and block number

using Bytes = std::vector<uint8_t>;

struct Option {
    std::string name;
    std::string value;
    bool operator==(const Option&) const = default;
};
using Options = std::vector<Option>;

// Encoders. Texts must not hold a zero byte (it ends a text on the wire): the request and OACK
// encoders throw std::invalid_argument for one, makeError cuts its text there.
Bytes makeReadRequest(std::string_view fileName, std::string_view mode = "octet",
                      const Options& options = {});
Bytes makeWriteRequest(std::string_view fileName, std::string_view mode = "octet",
                       const Options& options = {});
Bytes makeData(uint16_t block, std::span<const uint8_t> payload);
Bytes makeAck(uint16_t block);
Bytes makeError(uint16_t code, std::string_view text);
Bytes makeOack(const Options& options);

// A received packet. Only the fields of its opcode are filled.
struct Packet {
    Opcode opcode{};
    uint16_t block = 0;                // DATA, ACK
    std::span<const uint8_t> payload;  // DATA: points into the parsed datagram
    uint16_t errorCode = 0;            // ERROR
    std::string errorText;             // ERROR: up to its zero byte, or the end of the datagram
    std::string fileName;              // RRQ, WRQ
    std::string mode;                  // RRQ, WRQ: as sent (compare it with equalsIgnoreCase)
    Options options;                   // RRQ, WRQ, OACK: in the order sent, names as sent
};

// Nothing for a datagram that is not a well-formed packet: too short for its opcode's fields,
// an unknown opcode, a request without its zero-terminated file name and mode (or with an empty
// one), an option without its value, an empty option name, the same option twice (names
// compared without case), or an OACK without options.
std::optional<Packet> parsePacket(std::span<const uint8_t> datagram);

bool equalsIgnoreCase(std::string_view a, std::string_view b);

// The value of the named option (name compared without case), or nothing.
std::optional<std::string_view> findOption(const Options& options, std::string_view name);

// A decimal option value: digits only, no sign or blanks, no overflow.
std::optional<uint64_t> parseOptionNumber(std::string_view value);

}  // namespace zu::tftp
