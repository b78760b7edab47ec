#include "emulator/TerminalLink.h"

#include <algorithm>

#include "emulator/Connection.h"

namespace zu::emu {

using namespace std::chrono_literals;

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
        self->setState(TerminalLinkState::Stopped);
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

void TerminalLink::setState(TerminalLinkState state) {
    {
        std::lock_guard lock(m_mutex);
        if (m_state == state) return;
        m_state = state;
        if (state != TerminalLinkState::Connected) m_slot = -1;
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
    setState(TerminalLinkState::Connecting);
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
        m_state = TerminalLinkState::Connected;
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
    setState(TerminalLinkState::Refused);
    retryAfter(std::chrono::milliseconds(m_options.refusedRetryMs));
}

void TerminalLink::lost(Connection* connection, bool rebooting) {
    if (connection != m_connection.get()) return;
    m_connection.reset();
    if (m_stopped) return;
    if (rebooting) {
        // A rebooting terminal takes a moment before it dials again with its new record.
        m_backoff = std::chrono::milliseconds(m_options.reconnectMinMs);
        setState(TerminalLinkState::Rebooting);
        retryAfter(std::chrono::milliseconds(m_options.rebootMs));
        return;
    }
    // Back off more after each attempt that does not reach a welcome.
    setState(TerminalLinkState::Connecting);
    const auto delay = m_backoff;
    m_backoff = std::min(m_backoff * 2, std::chrono::milliseconds(m_options.reconnectMaxMs));
    retryAfter(delay);
}

}  // namespace zu::emu
