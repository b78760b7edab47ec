#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace zu::proto {

// Encoded frames waiting to go out on one connection, in order, with one write in flight at a
// time: the front is being written while the queue is not empty. A peer that stops reading
// must not make it grow without end: once more than the bound waits, push refuses, and the
// connection is dropped. Without the socket, so either end drives it with its own writes.
class WriteQueue {
public:
    // Bytes queued for a peer that does not read, beyond what the system's buffers hold.
    static constexpr std::size_t kDefaultBound = std::size_t{1024} * 1024;

    enum class Push {
        Ignored,     // nothing to send
        StartWrite,  // queued as the only entry: the caller starts writing front()
        Queued,      // queued behind the write in flight
        Overflow,    // more than the bound waits already: drop the connection
    };

    explicit WriteQueue(std::size_t bound = kDefaultBound) : m_bound(bound) {}

    Push push(std::vector<uint8_t> frames);
    // What is being written.
    const std::vector<uint8_t>& front() const { return m_frames.front(); }
    // The front was written; true when there is a next one to write.
    bool written();
    bool empty() const { return m_frames.empty(); }
    std::size_t bytes() const { return m_bytes; }
    void clear();

private:
    std::size_t m_bound;
    std::deque<std::vector<uint8_t>> m_frames;
    std::size_t m_bytes = 0;
};

}  // namespace zu::proto
