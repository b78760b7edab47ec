#pragma once

#include <array>
#include <asio.hpp>
#include <cstdint>
#include <memory>
#include <vector>

#include "protocol/Liveness.h"
#include "protocol/WriteQueue.h"

namespace zu::emu {

class HostStream;
class TerminalLink;

// One TCP connection attempt and its life: dial, HELLO, frames both ways, heartbeats.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    explicit Connection(std::shared_ptr<TerminalLink> link);
    ~Connection();

    void start();
    void close();
    // Closes once the frames already queued have gone out (at most one second later).
    void closeWhenSent();
    void send(std::vector<uint8_t> bytes);
    bool welcomed() const;

private:
    void fail(bool rebooting = false);
    void read();
    void write();
    void armTimer();
    void onBytes(size_t n);

    std::shared_ptr<TerminalLink> m_link;
    asio::ip::tcp::resolver m_resolver;
    asio::ip::tcp::socket m_socket;
    asio::steady_timer m_timer;
    proto::Liveness m_liveness;
    std::unique_ptr<HostStream> m_stream;
    proto::WriteQueue m_queue;  // its front is being written while it is not empty
    bool m_closing = false;
    bool m_closed = false;
    std::array<uint8_t, 4096> m_readBuffer{};
};

}  // namespace zu::emu
