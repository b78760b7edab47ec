#pragma once

#include <cstdint>
#include <vector>

namespace zu::comm {

// What the slot table needs from a terminal connection. Every call is safe from any thread
// and returns at once: the work happens later on the I/O thread. A call that cannot hand its
// work over (no memory) throws and leaves nothing queued.
class Peer {
public:
    virtual ~Peer() = default;

    // Queues encoded frames for sending.
    virtual void send(std::vector<uint8_t> frames) = 0;
    // Closes once every frame queued so far has gone out.
    virtual void closeAfterFlush() = 0;
    // Closes at once.
    virtual void drop() = 0;
};

}  // namespace zu::comm
