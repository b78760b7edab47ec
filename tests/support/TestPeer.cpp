/*
 * Plays the terminal's side of one TCP connection. The send helpers build a payload, encode it
 * into frames and end in sendBytes(). Incoming bytes pass through fill() into m_raw, where either
 * readBytes() takes them raw or nextFrame() moves them into the decoder; once moved, they are out
 * of readBytes()'s reach. connect() comes first and clears what an earlier connection left, so one
 * object can serve several in turn.
 */
#include "tests/support/TestPeer.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <mutex>
#include <thread>

#include "protocol/Payloads.h"

namespace zu::test {

namespace {

#if defined(_WIN32)
// Winsock must be started once per process before the first socket.
void startSockets() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
}
constexpr int kNoSignal = 0;  // Windows raises no signal on a broken connection
int closeSocket(SOCKET s) { return ::closesocket(s); }
int pollOne(pollfd& p, int timeoutMs) { return ::WSAPoll(&p, 1, timeoutMs); }
bool interrupted() { return false; }
#else
void startSockets() {}
// Makes a send on a broken connection return an error instead of raising SIGPIPE, which would end
// the test program.
constexpr int kNoSignal = MSG_NOSIGNAL;
int closeSocket(int s) { return ::close(s); }
int pollOne(pollfd& p, int timeoutMs) { return ::poll(&p, 1, timeoutMs); }
bool interrupted() { return errno == EINTR; }
#endif

}  // namespace

TestPeer::~TestPeer() { close(); }

bool TestPeer::connect(uint16_t port, const char* localIp) {
    // Half a frame left in the decoder from the last connection would otherwise be taken as the
    // start of the new stream.
    close();
    m_closed = false;
    m_decoder.reset();
    m_raw.clear();
    startSockets();
#if defined(_WIN32)
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
#else
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
#endif
    if (m_fd == kNoSocket) return false;
    // Turns off Nagle's algorithm, so a small write goes out at once instead of waiting for
    // earlier data to be acknowledged.
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    // The source address has to be bound before connecting. The port stays 0, so the system picks
    // one.
    if (localIp) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, localIp, &local.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return false;
    }
    sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &host.sin_addr);
    return ::connect(m_fd, reinterpret_cast<sockaddr*>(&host), sizeof host) == 0;
}

bool TestPeer::sendBytes(std::span<const uint8_t> bytes) {
    if (m_fd == kNoSocket) return false;
    std::size_t sent = 0;
    // One send may take only part of the bytes: if 4 of 10 are accepted, the next round starts at
    // offset 4 with 6 left. An empty span succeeds without a send.
    while (sent < bytes.size()) {
        const auto n = ::send(m_fd, reinterpret_cast<const char*>(bytes.data()) + sent,
                              static_cast<int>(bytes.size() - sent), kNoSignal);
        if (n < 0 && interrupted()) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool TestPeer::sendFrame(proto::FrameType type, std::span<const uint8_t> payload) {
    return sendBytes(proto::encodeFrame(type, payload));
}

bool TestPeer::sendHello(uint8_t terminal, uint8_t display, uint8_t keyboard, uint8_t version) {
    return sendFrame(proto::FrameType::Hello,
                     proto::helloPayload({version, terminal, display, keyboard}));
}

bool TestPeer::sendKeys(const std::string& keys) {
    return sendFrame(
        proto::FrameType::Keys,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(keys.data()), keys.size()));
}

bool TestPeer::sendData(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> frames;
    proto::appendSplitFrames(frames, proto::FrameType::Data, bytes);
    return sendBytes(frames);
}

// Does one poll and at most one read. True means that some bytes came, not that a whole frame did,
// so callers loop against a deadline of their own.
bool TestPeer::fill(std::chrono::milliseconds timeout) {
    if (m_fd == kNoSocket || m_closed) return false;
    pollfd p{m_fd, POLLIN, 0};
    const int ready = pollOne(p, static_cast<int>(timeout.count()));
    // A time-out leaves m_closed false, which is how waitClosed() tells it from a close.
    if (ready <= 0) return false;
    char buffer[4096];
    const auto n = ::recv(m_fd, buffer, sizeof buffer, 0);
    // 0 is the host's orderly close, a negative result an error such as a reset; both count as
    // closed.
    if (n <= 0) {
        m_closed = true;
        return false;
    }
    m_raw.insert(m_raw.end(), buffer, buffer + n);
    return true;
}

std::optional<proto::Frame> TestPeer::nextFrame(std::chrono::milliseconds timeout,
                                                bool keepHeartbeats) {
    // Fixed once, so skipped heartbeats and partial frames use up the same time instead of
    // starting it afresh.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (!m_raw.empty()) {
            m_decoder.feed(m_raw);
            m_raw.clear();
        }
        proto::Frame frame;
        const auto result = m_decoder.next(frame);
        if (result == proto::FrameDecoder::Result::Error) return std::nullopt;
        if (result == proto::FrameDecoder::Result::Complete) {
            // Going round again without looking at the clock lets frames already in the decoder
            // come out even when the time is up.
            if (keepHeartbeats || frame.type != proto::FrameType::Heartbeat) return frame;
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !fill(left)) return std::nullopt;
    }
}

std::vector<uint8_t> TestPeer::readBytes(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_raw.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !fill(left)) break;
    }
    // After a time-out or close this is fewer than count. Bytes beyond count stay in m_raw for the
    // next read.
    const std::size_t n = std::min(count, m_raw.size());
    std::vector<uint8_t> out(m_raw.begin(), m_raw.begin() + static_cast<std::ptrdiff_t>(n));
    m_raw.erase(m_raw.begin(), m_raw.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

bool TestPeer::waitClosed(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_closed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // The result is ignored because false means either time-out or close; the loop looks at
        // m_closed. The end of the stream shows only after the data before it has been read, hence
        // the draining.
        fill(left);
        m_raw.clear();
    }
    return true;
}

void TestPeer::close() {
    if (m_fd != kNoSocket) {
        closeSocket(m_fd);
        m_fd = kNoSocket;
    }
}

void TestPeer::reset() {
    if (m_fd != kNoSocket) {
        // Lingering switched on with a time of 0 makes the close drop unsent data and send RST.
        linger l{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
        close();
    }
}

}  // namespace zu::test
