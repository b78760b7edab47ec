#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/Frame.h"
#include "protocol/FrameDecoder.h"

namespace zu::test {

using namespace std::chrono_literals;

// A raw terminal for tests: a blocking TCP socket to 127.0.0.1 that sends whatever bytes a
// test wants and reads the host's frames with a time bound.
class TestPeer {
public:
    TestPeer() = default;
    ~TestPeer();
    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    // Connects to 127.0.0.1:port, from localIp when given (any 127.x.y.z works on Linux).
    bool connect(uint16_t port, const char* localIp = nullptr);
    bool sendBytes(std::span<const uint8_t> bytes);
    bool sendFrame(proto::FrameType type, std::span<const uint8_t> payload = {});
    bool sendHello(uint8_t terminal, uint8_t display = 0, uint8_t keyboard = 0,
                   uint8_t version = 1);
    bool sendKeys(const std::string& keys);
    bool sendData(std::span<const uint8_t> bytes);

    // The next frame from the host; heartbeats are skipped unless asked for. nullopt on
    // time-out, close or a framing error.
    std::optional<proto::Frame> nextFrame(std::chrono::milliseconds timeout = 3s,
                                          bool keepHeartbeats = false);
    // Raw bytes as received, until count bytes have come or the time runs out.
    std::vector<uint8_t> readBytes(std::size_t count, std::chrono::milliseconds timeout = 3s);
    // True when the host closes the connection within the time; frames before that are dropped.
    bool waitClosed(std::chrono::milliseconds timeout = 3s);
    bool closedByHost() const { return m_closed; }

    // Orderly close, or an abortive one (RST).
    void close();
    void reset();

private:
    // Reads what is available within the time into the decoder; false on close or time-out.
    bool fill(std::chrono::milliseconds timeout);

#if defined(_WIN32)
    using Socket = std::uintptr_t;  // SOCKET
    static constexpr Socket kNoSocket = ~Socket{0};
#else
    using Socket = int;
    static constexpr Socket kNoSocket = -1;
#endif
    Socket m_fd = kNoSocket;
    bool m_closed = false;
    proto::FrameDecoder m_decoder;
    std::vector<uint8_t> m_raw;  // bytes read by fill(), not yet taken by readBytes or the decoder
};

}  // namespace zu::test
