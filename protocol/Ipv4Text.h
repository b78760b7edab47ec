#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zu::proto {

// The four octets of an IPv4 address written in dotted decimals, as the emulator's options
// and its configuration record take it: exactly four parts of one to three digits, each
// 0..255 (leading zeros are decimal: "010" is 10), nothing else (no blanks, no sign, no
// shortened forms such as "1.2.3"). Anything else, a host name included, gives nullopt.
std::optional<std::array<uint8_t, 4>> ipv4Octets(std::string_view text);

}  // namespace zu::proto
