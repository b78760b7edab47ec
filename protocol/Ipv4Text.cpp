#include "protocol/Ipv4Text.h"

#include "protocol/DecimalInRange.h"

namespace zu::proto {

std::optional<std::array<uint8_t, 4>> ipv4Octets(std::string_view text) {
    std::array<uint8_t, 4> octets{};
    for (size_t i = 0; i < octets.size(); ++i) {
        const size_t dot = i + 1 < octets.size() ? text.find('.') : text.size();
        if (dot == std::string_view::npos) return std::nullopt;
        const std::string_view part = text.substr(0, dot);
        const auto value = part.size() <= 3 ? decimalInRange(part, 0, 255) : std::nullopt;
        if (!value) return std::nullopt;
        octets[i] = static_cast<uint8_t>(*value);
        text.remove_prefix(dot == text.size() ? dot : dot + 1);
    }
    return octets;
}

}  // namespace zu::proto
