#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zu::emu {

// Bytes that left a port, keeping only the most recent `limit` bytes so that a long run
// does not grow without bound. `total` counts every byte ever appended.
class BoundedLog {
public:
    explicit BoundedLog(size_t limit = size_t{64} * 1024) : m_limit(limit) {}

    void append(std::string_view bytes);
    const std::string& bytes() const { return m_bytes; }
    uint64_t total() const { return m_total; }
    size_t limit() const { return m_limit; }

private:
    size_t m_limit;
    std::string m_bytes;
    uint64_t m_total = 0;
};

}  // namespace zu::emu
