#include "emulator/TerminalLink.h"

#include <algorithm>

#include "emulator/HostStream.h"

namespace zu::emu {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------
// TerminalLink

TerminalLink::TerminalLink(asio::io_context& io, TerminalOptions options)
    : m_io(io),
      m_options(std::move(options)),
      m_device(m_options),
      m_retryTimer(io),
      m_backoff(m_options.reconnectMinMs) {}

void TerminalLink::start() {
    asio::post(m_io, [self = shared_from_this()] { self->dial(); });
}

void TerminalLink::stop() {
    asio::post(m_io, [self = shared_from_this()] {
        self->m_stopped = true;
        self->m_retryTimer.cancel();
        if (auto connection = std::move(self->m_connection)) connection->closeWhenSent();
        self->setState(LinkState::Stopped);
    });
}

void TerminalLink::dropConnection() {
    asio::post(m_io, [self = shared_from_this()] {
        if (auto connection = self->m_connection) {
            connection->close();
            self->lost(connection.get(), false);
        }
    });
}

void TerminalLink::queueKeys(std::string_view codes) {
    {
        std::lock_guard lock(m_mutex);
        const size_t room = kMaxPendingKeys - m_pendingKeyCount;
        if (codes.empty() || room == 0) return;
        m_pendingKeys.emplace_back(codes.substr(0, room));
        m_pendingKeyCount += m_pendingKeys.back().size();
    }
    asio::post(m_io, [self = shared_from_this()] { self->flushKeys(); });
}

void TerminalLink::flushKeys() {
    if (!m_connection || !m_connection->welcomed()) return;
    std::deque<std::string> presses;
    {
        std::lock_guard lock(m_mutex);
        presses.swap(m_pendingKeys);
        m_pendingKeyCount = 0;
    }
    if (presses.empty()) return;
    std::vector<uint8_t> frames;
    for (const auto& keys : presses) TerminalDevice::appendKeys(frames, keys);
    m_connection->send(std::move(frames));
}

void TerminalLink::setChangeListener(std::function<void()> listener) {
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

void TerminalLink::changed() {
    std::function<void()> listener;
    {
        std::lock_guard lock(m_mutex);
        ++m_revision;
        listener = m_listener;
    }
    if (listener) listener();
}

void TerminalLink::setState(LinkState state) {
    {
        std::lock_guard lock(m_mutex);
        if (m_state == state) return;
        m_state = state;
        if (state != LinkState::Connected) m_slot = -1;
    }
    changed();
}

void TerminalLink::dial() {
    if (m_stopped) return;
    if (m_dialled) {
        std::lock_guard lock(m_mutex);
        ++m_reconnects;
    }
    m_dialled = true;
    setState(LinkState::Connecting);
    m_connection = std::make_shared<Connection>(shared_from_this());
    m_connection->start();
}

void TerminalLink::retryAfter(std::chrono::milliseconds delay) {
    if (m_stopped) return;
    m_retryTimer.expires_after(delay);
    m_retryTimer.async_wait([self = shared_from_this()](const std::error_code& error) {
        if (!error) self->dial();
    });
}

void TerminalLink::connected(Connection* connection) {
    if (connection != m_connection.get()) return;
    std::lock_guard lock(m_mutex);
    m_device.connectionStarted();
}

void TerminalLink::welcomed(Connection* connection, int slot) {
    if (connection != m_connection.get()) return;
    m_backoff = std::chrono::milliseconds(m_options.reconnectMinMs);
    {
        std::lock_guard lock(m_mutex);
        m_state = LinkState::Connected;
        m_slot = slot;
        m_refuseReason = 0;
    }
    changed();
    flushKeys();
}

void TerminalLink::refused(Connection* connection, int reason) {
    if (connection != m_connection.get()) return;
    m_connection.reset();
    {
        std::lock_guard lock(m_mutex);
        m_refuseReason = reason;
    }
    setState(LinkState::Refused);
    retryAfter(std::chrono::milliseconds(m_options.refusedRetryMs));
}

void TerminalLink::lost(Connection* connection, bool rebooting) {
    if (connection != m_connection.get()) return;
    m_connection.reset();
    if (m_stopped) return;
    if (rebooting) {
        // A rebooting terminal takes a moment before it dials again with its new record.
        m_backoff = std::chrono::milliseconds(m_options.reconnectMinMs);
        setState(LinkState::Rebooting);
        retryAfter(std::chrono::milliseconds(m_options.rebootMs));
        return;
    }
    // Back off more after each attempt that does not reach a welcome.
    setState(LinkState::Connecting);
    const auto delay = m_backoff;
    m_backoff = std::min(m_backoff * 2, std::chrono::milliseconds(m_options.reconnectMaxMs));
    retryAfter(delay);
}

// ---------------------------------------------------------------------------------------
// Connection

Connection::Connection(std::shared_ptr<TerminalLink> link)
    : m_link(std::move(link)),
      m_resolver(m_link->io()),
      m_socket(m_link->io()),
      m_timer(m_link->io()),
      m_liveness(std::chrono::milliseconds(m_link->options().heartbeatMs)),
      m_stream(std::make_unique<HostStream>(m_link->device())) {}

bool Connection::welcomed() const {
    return m_stream->welcomed();
}

void Connection::start() {
    const auto& options = m_link->options();
    // Dialling and waiting for the welcome together are bounded by the idle bound.
    m_liveness.start(Clock::now());
    armTimer();
    m_resolver.async_resolve(
        options.host, std::to_string(options.port),
        [self = shared_from_this()](const std::error_code& error,
                                    asio::ip::tcp::resolver::results_type endpoints) {
            if (self->m_closed) return;
            if (error) return self->fail();
            asio::async_connect(
                self->m_socket, endpoints,
                [self](const std::error_code& error, const asio::ip::tcp::endpoint&) {
                    if (self->m_closed) return;
                    if (error) return self->fail();
                    std::error_code ignored;
                    self->m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
                    self->m_link->connected(self.get());
                    self->m_liveness.start(Clock::now());
                    TerminalOptions options;
                    {
                        std::lock_guard lock(self->m_link->mutex());
                        options.display = self->m_link->device().display();
                        options.keyboard = self->m_link->device().keyboard();
                    }
                    self->send(HostStream::hello(self->m_link->options().number, options.display,
                                                 options.keyboard));
                    self->read();
                });
        });
}

void Connection::close() {
    if (m_closed) return;
    m_closed = true;
    std::error_code ignored;
    m_resolver.cancel();
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
    m_timer.cancel();
}

void Connection::closeWhenSent() {
    if (m_closed || m_closing) return;
    m_closing = true;
    if (!m_writing) return close();
    m_timer.expires_after(1s);
    m_timer.async_wait([self = shared_from_this()](const std::error_code& error) {
        if (!error) self->close();
    });
}

void Connection::fail(bool rebooting) {
    if (m_closed) return;
    close();
    m_link->lost(this, rebooting);
}

void Connection::send(std::vector<uint8_t> bytes) {
    if (m_closed || m_closing || bytes.empty()) return;
    m_liveness.sent(Clock::now());
    m_queue.push_back(std::move(bytes));
    if (!m_writing) write();
}

void Connection::write() {
    m_writing = true;
    asio::async_write(m_socket, asio::buffer(m_queue.front()),
                      [self = shared_from_this()](const std::error_code& error, size_t) {
                          self->m_writing = false;
                          if (self->m_closed) return;
                          if (error) return self->fail();
                          self->m_queue.pop_front();
                          if (!self->m_queue.empty()) return self->write();
                          if (self->m_closing) self->close();
                      });
}

void Connection::read() {
    m_socket.async_read_some(asio::buffer(m_readBuffer),
                             [self = shared_from_this()](const std::error_code& error, size_t n) {
                                 if (self->m_closed) return;
                                 if (error) return self->fail();
                                 self->onBytes(n);
                             });
}

void Connection::onBytes(size_t n) {
    m_liveness.received(Clock::now());
    HostStream::Result result;
    {
        std::lock_guard lock(m_link->mutex());
        m_stream->receive(std::span<const uint8_t>(m_readBuffer.data(), n), result);
    }
    m_link->changed();
    if (!result.reply.empty()) send(std::move(result.reply));
    if (result.welcomedSlot) m_link->welcomed(this, *result.welcomedSlot);
    if (result.refuseReason) {
        close();
        m_link->refused(this, *result.refuseReason);
        return;
    }
    if (result.configWritten) return fail(true);
    if (result.protocolError) return fail();
    read();
}

void Connection::armTimer() {
    m_timer.expires_at(m_liveness.nextCheck());
    m_timer.async_wait([self = shared_from_this()](const std::error_code& error) {
        if (error || self->m_closed || self->m_closing) return;
        const auto now = Clock::now();
        if (self->m_liveness.hostSilent(now)) return self->fail();
        if (self->welcomed() && self->m_liveness.heartbeatDue(now))
            self->send(proto::encodeFrame(proto::FrameType::Heartbeat));
        self->armTimer();
    });
}

}  // namespace zu::emu
