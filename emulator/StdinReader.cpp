/*
 * Delivers standard input in pieces, with a limit on the wait. The Windows half has a detached
 * thread that fills a shared buffer, which read() empties under the lock; the other half polls and
 * reads directly in the caller's thread. Both tell "nothing yet" (empty text) from "ended"
 * (nullopt).
 */
#include "emulator/StdinReader.h"

#if defined(_WIN32)
#include <io.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#else
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace zu::emu {

#if defined(_WIN32)
struct StdinReader::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::string bytes;
    bool ended = false;
};

StdinReader::StdinReader() : m_shared(std::make_shared<Shared>()) {
    // The thread holds its own reference to the shared state, since it can outlive the reader.
    std::thread([shared = m_shared] {
        char buffer[4096];
        for (;;) {
            const int n = ::_read(0, buffer, sizeof buffer);
            std::lock_guard lock(shared->mutex);
            if (n > 0)
                shared->bytes.append(buffer, static_cast<size_t>(n));
            else
                shared->ended = true;
            shared->changed.notify_one();
            if (n <= 0) return;
        }
    }).detach();  // may stay blocked in _read until the process ends
}

std::optional<std::string> StdinReader::read(std::chrono::milliseconds wait) {
    std::unique_lock lock(m_shared->mutex);
    m_shared->changed.wait_for(lock, wait,
                               [&] { return !m_shared->bytes.empty() || m_shared->ended; });
    std::string bytes;
    bytes.swap(m_shared->bytes);
    // Bytes that arrived before the end are handed out first; the end is reported by the next
    // call.
    if (bytes.empty() && m_shared->ended) return std::nullopt;
    return bytes;
}
#else
struct StdinReader::Shared {};

StdinReader::StdinReader() = default;

std::optional<std::string> StdinReader::read(std::chrono::milliseconds wait) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    // A time-out (0) and a failed poll (-1) both count as no bytes yet.
    if (poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return std::string();
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) return std::string(buffer, static_cast<size_t>(n));
    // A signal interrupted the read, which is not the end of input.
    if (n < 0 && errno == EINTR) return std::string();
    return std::nullopt;
}
#endif

StdinReader::~StdinReader() = default;

}  // namespace zu::emu
