#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zu::proto {

// The number a command-line option or a setting spells, when the text is plain decimal digits
// (no sign, no blanks, nothing after them) and the number lies in min..max. Anything else,
// the empty text and a number too large for 32 bits included, gives nullopt.
std::optional<uint32_t> decimalInRange(std::string_view text, uint32_t min, uint32_t max);

}  // namespace zu::proto
