#include "zucomm/ByteRing.h"

#include <algorithm>
#include <cstring>

namespace zu::comm {

void ByteRing::allocate(std::size_t capacity) {
    if (m_capacity == capacity) return;
    // Not zero-filled: pages of an idle slot's buffer are never touched, so they take no memory.
    m_data = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    m_capacity = capacity;
    m_head = 0;
    m_size = 0;
}

bool ByteRing::push(std::span<const uint8_t> bytes) {
    if (bytes.size() > m_capacity - m_size) return false;
    std::size_t tail = (m_head + m_size) % (m_capacity ? m_capacity : 1);
    std::size_t left = bytes.size();
    const uint8_t* src = bytes.data();
    while (left > 0) {
        const std::size_t n = std::min(left, m_capacity - tail);
        std::memcpy(m_data.get() + tail, src, n);
        src += n;
        left -= n;
        tail = (tail + n) % m_capacity;
    }
    m_size += bytes.size();
    return true;
}

std::size_t ByteRing::pop(uint8_t* out, std::size_t max) {
    const std::size_t total = std::min(max, m_size);
    std::size_t left = total;
    while (left > 0) {
        const std::size_t n = std::min(left, m_capacity - m_head);
        std::memcpy(out, m_data.get() + m_head, n);
        out += n;
        left -= n;
        m_head = (m_head + n) % m_capacity;
    }
    m_size -= total;
    if (m_size == 0) m_head = 0;
    return total;
}

void ByteRing::clear() {
    m_head = 0;
    m_size = 0;
}

}  // namespace zu::comm
