#pragma once

// A UDP client socket on 127.0.0.1 for scripted TFTP exchanges; reads wait at most a bound.
#include <asio.hpp>
#include <chrono>
#include <optional>

#include "tests/emulator/TftpTestPackets.h"

namespace zu::emu::tftp::test {

using asio::ip::udp;

class RawClient {
public:
    RawClient() : m_socket(m_io, udp::endpoint(asio::ip::address_v4::loopback(), 0)) {}

    void sendTo(const udp::endpoint& to, const Bytes& datagram) {
        m_socket.send_to(asio::buffer(datagram), to);
    }

    struct Received {
        udp::endpoint from;
        Bytes datagram;
        Reply reply;
    };
    std::optional<Received> receive(std::chrono::milliseconds bound = std::chrono::seconds(5)) {
        std::optional<Received> got;
        Bytes buffer(70000);
        udp::endpoint from;
        m_socket.async_receive_from(asio::buffer(buffer), from,
                                    [&](const asio::error_code& error, size_t size) {
                                        if (error) return;
                                        buffer.resize(size);
                                        got = Received{from, buffer, readReply(buffer)};
                                    });
        m_io.restart();
        m_io.run_for(bound);
        if (!got) {
            m_socket.cancel();
            m_io.restart();
            m_io.run();
        }
        return got;
    }

    uint16_t port() const { return m_socket.local_endpoint().port(); }

private:
    asio::io_context m_io;
    udp::socket m_socket;
};

}  // namespace zu::emu::tftp::test
