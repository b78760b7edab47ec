/*
 * Keeps the record's count byte and data bytes in one array, so a data position is also its array
 * index. Position 0 is refused by the byte accessors because it holds the count.
 */
#include "core/RegConfig.h"

#include <algorithm>
#include <stdexcept>

namespace zu {

void RegConfig::append(std::string_view bytes) {
    const size_t room = static_cast<size_t>(kCapacity - count());
    const size_t n = std::min(room, bytes.size());
    // With 250 bytes held, 10 more are cut to 5. The count is updated only after the copy, which
    // uses it as the write offset.
    std::copy_n(reinterpret_cast<const uint8_t*>(bytes.data()), n, m_area.begin() + 1 + count());
    m_area[0] = static_cast<uint8_t>(count() + static_cast<int>(n));
}

void RegConfig::copyTo(RegConfig& destination) const {
    std::copy_n(m_area.begin(), 1 + count(), destination.m_area.begin());
}

uint8_t RegConfig::byteAt(int position) const {
    if (position < 1 || position > kCapacity) throw std::out_of_range("RegConfig position");
    return m_area[static_cast<size_t>(position)];
}

void RegConfig::setByteAt(int position, uint8_t value) {
    if (position < 1 || position > kCapacity) throw std::out_of_range("RegConfig position");
    m_area[static_cast<size_t>(position)] = value;
}

std::string RegConfig::content() const {
    return std::string(reinterpret_cast<const char*>(m_area.data() + 1), count());
}

}  // namespace zu
