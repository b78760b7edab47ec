#include "zucomm/Server.h"

#include <asio/post.hpp>
#include <chrono>
#include <memory>

#include "zucomm/Connection.h"
#include "zucomm/FaultPoint.h"
#include "zucomm/NoInherit.h"

namespace zu::comm {

Server::Server(SlotTable& table, const Settings& settings)
    : m_context{m_io, table, settings, WaitingRoom(kMaxConnectionsWithoutSlot)},
      m_acceptor(m_io),
      m_retryTimer(m_io) {}

Server::~Server() { stop(); }

bool Server::bindAndListen(std::error_code& ec) {
    const auto address = asio::ip::make_address_v4(m_context.settings.bindAddress, ec);
    if (ec) return false;
    openNotInheritable(m_acceptor, ec);
    if (ec) return false;
#if !defined(_WIN32)
    // Linux refuses a port with connections in TIME_WAIT unless asked; this still fails while
    // another socket listens on it. Windows rebinds past TIME_WAIT as it is and refuses a port
    // another program listens on; both of its options would break one of the two
    // (SO_REUSEADDR shares a port another program holds, SO_EXCLUSIVEADDRUSE refuses the
    // port while the connections of the last run are in TIME_WAIT), so it gets neither.
    m_acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
#endif
    if (!ec) m_acceptor.bind(asio::ip::tcp::endpoint(address, m_context.settings.port), ec);
    if (!ec) m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (!ec) m_acceptor.non_blocking(true, ec);
    if (ec) return false;
    m_port = m_acceptor.local_endpoint(ec).port();
    return !ec;
}

bool Server::listen() {
    std::error_code ec;
    if (!bindAndListen(ec)) {
        std::error_code ignored;
        m_acceptor.close(ignored);
        return false;
    }
    return true;
}

void Server::run() {
    waitForConnection();
    reachFaultPoint(FaultPoint::StartIoThread);  // as when the system has no thread to give
    m_thread = std::thread([this] { runLoop(); });
}

void Server::runLoop() {
    for (;;) {
        try {
            m_io.run();
            return;  // stopped
        } catch (...) {
            // A handler outside any connection failed (each connection's own handlers close
            // it instead); the rest of the link goes on.
        }
    }
}

void Server::stop() {
    m_io.stop();
    if (m_thread.joinable()) m_thread.join();
}

#if defined(_WIN32)
// Windows' completion ports accept directly (AcceptEx): a readiness wait on the listener is
// not reported there. The new socket is marked not inheritable as soon as it is handed over.
void Server::waitForConnection() {
    m_acceptor.async_accept([this](const std::error_code& ec, asio::ip::tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;
        if (ec) {
            retryLater();
            return;
        }
        makeNotInheritable(socket.native_handle());
        try {
            startConnection(std::move(socket));
        } catch (...) {
            // The socket closed as it unwound; the next terminal is accepted all the same.
        }
        waitForConnection();
    });
}
#else
void Server::waitForConnection() {
    m_acceptor.async_wait(asio::ip::tcp::acceptor::wait_read, [this](const std::error_code& ec) {
        if (ec == asio::error::operation_aborted) return;
        if (!ec)
            acceptReady();
        else
            waitForConnection();
    });
}

void Server::acceptReady() {
    // A bounded batch: under a flood of connections, the connected terminals' frames and
    // timers are handled between batches.
    for (int accepted = 0; accepted < kMaxAcceptsPerWake; ++accepted) {
        std::error_code ec;
        asio::ip::tcp::socket socket = acceptNotInheritable(m_acceptor, m_io, ec);
        if (ec == asio::error::would_block || ec == asio::error::try_again) {
            waitForConnection();
            return;
        }
        if (ec) {
            retryLater();
            return;
        }
        try {
            startConnection(std::move(socket));
        } catch (...) {
            // The socket closed as it unwound; the next terminal is accepted all the same.
        }
    }
    // More may be waiting. The listener is watched edge-triggered, so a wait would not wake
    // for them: the next batch goes behind the handlers that are ready now.
    asio::post(m_io, [this] { acceptReady(); });
}
#endif

void Server::retryLater() {
    // Out of descriptors or memory: try again a little later instead of spinning.
    m_retryTimer.expires_after(std::chrono::milliseconds(100));
    m_retryTimer.async_wait([this](const std::error_code& wait) {
        if (!wait) waitForConnection();
    });
}

void Server::startConnection(asio::ip::tcp::socket socket) {
    reachFaultPoint(FaultPoint::AcceptConnection);
    std::error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    if (ec || !remote.address().is_v4()) {
        socket.close(ec);
        return;
    }
    const uint32_t address = remote.address().to_v4().to_uint();
    const auto admission = m_context.room.admit(address);
    if (admission.verdict == WaitingRoom::Verdict::TurnAway) {
        socket.close(ec);
        return;
    }
    if (admission.verdict == WaitingRoom::Verdict::EvictFirst) admission.evictee->evict();
    socket.set_option(asio::ip::tcp::no_delay(true), ec);
    auto connection = std::make_shared<Connection>(std::move(socket), m_context,
                                                   remote.address().to_string(), address);
    connection->start();
}

}  // namespace zu::comm
