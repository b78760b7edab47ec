#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace zu::comm {

// A fixed-capacity byte queue. Its storage is allocated once, by allocate(); pushing and
// popping never allocate.
class ByteRing {
public:
    void allocate(std::size_t capacity);
    std::size_t capacity() const { return m_capacity; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // All the bytes, or none when they do not fit.
    bool push(std::span<const uint8_t> bytes);
    // Takes up to max bytes from the front into out; returns how many.
    std::size_t pop(uint8_t* out, std::size_t max);
    void clear();

private:
    std::unique_ptr<uint8_t[]> m_data;
    std::size_t m_capacity = 0;
    std::size_t m_head = 0;
    std::size_t m_size = 0;
};

}  // namespace zu::comm
