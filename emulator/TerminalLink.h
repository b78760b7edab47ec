#pragma once

// A standard header first, so Asio's configuration sees the library's features and
// every file picks the same allocator.
#include <asio.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "emulator/TerminalDevice.h"
#include "emulator/Types.h"

namespace zu::emu {

class Connection;

// A terminal's device and its connection to the host. The device, the link state and
// the counters are guarded by `mutex`; everything else belongs to the I/O thread.
class TerminalLink : public std::enable_shared_from_this<TerminalLink> {
public:
    // The host keeps at most 1024 untaken keys per terminal.
    static constexpr size_t kMaxPendingKeys = 1024;

    TerminalLink(asio::io_context& io, TerminalOptions options);

    // Both run on any thread; the work is posted to the I/O thread.
    void start();
    void stop();
    void dropConnection();
    void queueKeys(std::string_view codes);

    // Getters' view, under the lock.
    template <typename F>
    auto read(F&& f) const {
        std::lock_guard lock(m_mutex);
        return f();
    }

    const TerminalOptions& options() const { return m_options; }
    const TerminalDevice& device() const { return m_device; }
    TerminalDevice& device() { return m_device; }
    TerminalLinkState state() const { return m_state; }
    int slot() const { return m_slot; }
    int refuseReason() const { return m_refuseReason; }
    int reconnects() const { return m_reconnects; }
    uint64_t revision() const { return m_revision; }
    void setChangeListener(std::function<void()> listener);
    // Records a change made under the lock and tells the listener (I/O thread only).
    void changed();

    // Called by a Connection on the I/O thread.
    void connected(Connection* connection);
    void welcomed(Connection* connection, int slot);
    void refused(Connection* connection, int reason);
    void lost(Connection* connection, bool rebooting);
    std::mutex& mutex() const { return m_mutex; }
    asio::io_context& io() { return m_io; }

private:
    void dial();
    void retryAfter(std::chrono::milliseconds delay);
    void flushKeys();
    void setState(TerminalLinkState state);

    asio::io_context& m_io;
    const TerminalOptions m_options;

    mutable std::mutex m_mutex;
    TerminalDevice m_device;
    TerminalLinkState m_state = TerminalLinkState::Connecting;
    int m_slot = -1;
    int m_refuseReason = 0;
    int m_reconnects = 0;
    uint64_t m_revision = 0;
    // Key presses and barcode bursts not yet sent, each one KEYS frame (or more past 255).
    std::deque<std::string> m_pendingKeys;
    size_t m_pendingKeyCount = 0;
    std::function<void()> m_listener;

    // I/O thread only.
    std::shared_ptr<Connection> m_connection;
    asio::steady_timer m_retryTimer;
    std::chrono::milliseconds m_backoff;
    bool m_stopped = false;
    bool m_dialled = false;
};

}  // namespace zu::emu
