#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <cstdint>
#include <system_error>
#include <thread>

#include "zucomm/LinkContext.h"

namespace zu::comm {

// The listening socket and the I/O thread of one open link.
class Server {
public:
    // Places of the waiting room: connections without a slot, waiting for their hello or
    // closing. Past this, a newcomer displaces another (see WaitingRoom) or is closed at once.
    static constexpr std::size_t kMaxConnectionsWithoutSlot = 256;
    // Accepted in one go before the other connections' handlers get their turn.
    static constexpr int kMaxAcceptsPerWake = 32;

    Server(SlotTable& table, const Settings& settings);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and listens. False when it cannot.
    bool listen();
    // Starts accepting terminals on the I/O thread.
    void run();
    uint16_t port() const { return m_port; }
    // Stops the I/O thread; every connection closes when the server is destroyed.
    void stop();

private:
    bool bindAndListen(std::error_code& ec);
    void waitForConnection();
    void acceptReady();
    void retryLater();
    void startConnection(asio::ip::tcp::socket socket);
    // Runs the I/O loop until stop(); a handler's exception does not end it.
    void runLoop();

    // Declared first so that it outlives the io_context, whose destruction ends the
    // connections that still refer to it.
    LinkContext m_context;
    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor;
    asio::steady_timer m_retryTimer;
    std::thread m_thread;
    uint16_t m_port = 0;
};

}  // namespace zu::comm
