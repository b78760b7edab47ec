#include "emulator/Connection.h"

#include "emulator/HostStream.h"
#include "emulator/TerminalLink.h"

namespace zu::emu {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

Connection::Connection(std::shared_ptr<TerminalLink> link)
    : m_link(std::move(link)),
      m_resolver(m_link->io()),
      m_socket(m_link->io()),
      m_timer(m_link->io()),
      m_liveness(std::chrono::milliseconds(m_link->options().heartbeatMs)),
      m_stream(std::make_unique<HostStream>(m_link->device())) {}

Connection::~Connection() = default;

bool Connection::welcomed() const { return m_stream->welcomed(); }

void Connection::start() {
    const auto& options = m_link->options();
    // Dialling and waiting for the welcome together are bounded by the idle bound.
    m_liveness.start(Clock::now());
    armTimer();
    m_resolver.async_resolve(
        options.host, std::to_string(options.port),
        [self = shared_from_this()](const std::error_code& error,
                                    const asio::ip::tcp::resolver::results_type& endpoints) {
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
    if (m_queue.empty()) return close();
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
    if (m_closed || m_closing) return;
    switch (m_queue.push(std::move(bytes))) {
        case proto::WriteQueue::Push::Ignored:
            return;
        case proto::WriteQueue::Push::Overflow:
            return fail();  // the host stopped reading
        case proto::WriteQueue::Push::StartWrite:
            m_liveness.sent(Clock::now());
            return write();
        case proto::WriteQueue::Push::Queued:
            m_liveness.sent(Clock::now());
            return;
    }
}

void Connection::write() {
    asio::async_write(m_socket, asio::buffer(m_queue.front()),
                      [self = shared_from_this()](const std::error_code& error, size_t) {
                          if (self->m_closed) return;
                          if (error) return self->fail();
                          if (self->m_queue.written()) return self->write();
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
        if (self->m_liveness.peerSilent(now)) return self->fail();
        if (self->welcomed() && self->m_liveness.heartbeatDue(now))
            self->send(proto::encodeFrame(proto::FrameType::Heartbeat));
        self->armTimer();
    });
}

}  // namespace zu::emu
