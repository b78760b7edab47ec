#pragma once

// Reads a fuzz input as a script: bytes and byte runs taken one after the other, zero once the
// input is used up.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zu::fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, std::size_t size) : m_bytes(data, size) {}

    bool more() const { return m_at < m_bytes.size(); }

    uint8_t byte() { return more() ? m_bytes[m_at++] : 0; }

    uint16_t word() {
        const uint16_t high = byte();
        return static_cast<uint16_t>(high << 8 | byte());
    }

    // Up to n bytes, fewer at the end of the input.
    std::span<const uint8_t> bytes(std::size_t n) {
        n = std::min(n, m_bytes.size() - m_at);
        const auto out = m_bytes.subspan(m_at, n);
        m_at += n;
        return out;
    }

private:
    std::span<const uint8_t> m_bytes;
    std::size_t m_at = 0;
};

// Stops the run where a check fails, as a crash libFuzzer keeps.
inline void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace zu::fuzz
