#include "protocol/DecimalInRange.h"

#include <charconv>

namespace zu::proto {

std::optional<uint32_t> decimalInRange(std::string_view text, uint32_t min, uint32_t max) {
    // from_chars alone would take a minus sign for a signed type; digits only from the start.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    const char* end = text.data() + text.size();
    uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
    return value;
}

}  // namespace zu::proto
