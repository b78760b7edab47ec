#pragma once

// The firmware-loading side of a terminal: a TFTP write server (RFC 1350 with the blksize,
// tsize and windowsize options of RFC 2348, 2349 and 7440) as a state machine without
// sockets. The front end feeds it datagrams and timer ticks and sends what it returns.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tftp/RttEstimator.h"
#include "tftp/TftpPacket.h"

namespace zu::emu::tftp {

using zu::tftp::Bytes;
using Clock = std::chrono::steady_clock;

// An IPv4 address (host order) and a UDP port.
struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
    bool operator==(const Endpoint&) const = default;
};

struct ServerSettings {
    bool blksize = true;  // off: plays a terminal that knows none of the options
    bool tsize = true;
    bool windowsize = true;
    uint64_t maxImageBytes = 64ull << 20;
    uint16_t maxBlockSize = zu::tftp::kMaxBlockSize;  // largest blksize granted
    uint16_t maxWindow = 64;                          // largest windowsize granted
    // The wait for the client before the last answer goes again: this until a round trip is
    // measured (from an answer sent once to the block that follows it), then the measured
    // round trip's (RFC 6298), never below the minimum, doubling on each resend up to this.
    std::chrono::milliseconds resendAfter{1000};
    // A little longer than zutftp's own minimum, so that its resend usually comes first.
    std::chrono::milliseconds minimumResendAfter{50};
    // The last answer goes again at most this many times in a row, then the server stays
    // quiet: a client that restarts its own wait on every answer it hears (tftp-hpa does) sends
    // again only when the answers stop.
    int maxResends = 5;
    // The transfer is given up when no new block came for this long, whatever else the client
    // sends meanwhile (a request again, old blocks): a stray request, or a block now and then,
    // cannot keep the terminal from the next upload. Long enough for a client with fixed waits
    // of 5 s (tftp-hpa) to send a lost block once more after the resends have stopped.
    std::chrono::milliseconds giveUpAfter{10000};
    // Plays a simple RFC 7440 receiver: every block out of order (a gap ahead, or a block it
    // holds already) is answered with an ACK of the last block in order, not once per gap.
    bool ackEveryOutOfOrder = false;
    // Plays a loader that writes flash: after each answer to its client it reads nothing for
    // this long. The front end (or a test's simulated link) keeps it: see busyAfter().
    std::chrono::milliseconds answerDelay{0};
    // Keeps a complete image; returns an empty text, or why it could not be kept (the
    // client then gets an error instead of the last acknowledgement).
    std::function<std::string(Bytes image)> store;
};

// Which socket a datagram leaves from: the listening one, the current transfer's own one
// (its transfer ID), or a fresh transfer socket opened for a transfer that starts now.
enum class Via { Listen, Transfer, NewTransfer };

struct Outgoing {
    Via via = Via::Listen;
    Endpoint to;
    Bytes datagram;
};

struct TransferStatus {
    enum class Phase { Waiting, Receiving, Done, Failed } phase = Phase::Waiting;
    uint64_t received = 0;              // bytes taken in order
    std::optional<uint64_t> announced;  // tsize sent by the client
    uint16_t blockSize = 512;
    uint16_t window = 1;
    uint32_t crc32 = 0;  // of the bytes received so far; the image's when Done
    std::string error;   // Failed: why
    int transfers = 0;   // transfers started since the server began
    bool operator==(const TransferStatus&) const = default;
};

// How long the server reads nothing after sending these: answerDelay for each answer to a
// transfer's client (refusals from the listening port cost nothing).
Clock::duration busyAfter(const std::vector<Outgoing>& sent, const ServerSettings& settings);

class TftpWriteServer {
public:
    explicit TftpWriteServer(ServerSettings settings);

    const ServerSettings& settings() const { return m_settings; }

    // A datagram that reached the listening port.
    std::vector<Outgoing> onListenDatagram(Endpoint from, std::span<const uint8_t> datagram,
                                           Clock::time_point now);
    // A datagram that reached the current transfer's port.
    std::vector<Outgoing> onTransferDatagram(Endpoint from, std::span<const uint8_t> datagram,
                                             Clock::time_point now);
    // Resends or gives up when the client stayed silent past the deadline.
    std::vector<Outgoing> onTimer(Clock::time_point now);
    // When onTimer is due next; nothing while no transfer runs.
    std::optional<Clock::time_point> deadline() const;

    const TransferStatus& status() const { return m_status; }
    bool transferRunning() const { return m_phase != Phase::Idle; }

private:
    enum class Phase { Idle, Receiving, Dallying };

    std::vector<Outgoing> startTransfer(Endpoint from, const zu::tftp::Packet& request,
                                        Clock::time_point now);
    std::vector<Outgoing> takeData(const zu::tftp::Packet& data, Clock::time_point now);
    std::vector<Outgoing> finish(Clock::time_point now);
    Outgoing fail(uint16_t code, const std::string& text);
    Outgoing toClient(Bytes datagram, Via via = Via::Transfer) const;
    Outgoing answer(Bytes datagram, Clock::time_point now);
    Outgoing answerAgain(Clock::time_point now);
    void armTimer(Clock::time_point now);

    ServerSettings m_settings;
    TransferStatus m_status;
    Phase m_phase = Phase::Idle;
    Endpoint m_client;
    Bytes m_image;
    Bytes m_lastAnswer;  // the last ACK or OACK, resent on silence
    Clock::time_point m_answeredAt{};
    int m_answerCopies = 0;    // of m_lastAnswer: a round trip is measured only from one sent once
    bool m_measuring = false;  // the next block in order measures the round trip of the answer
    uint64_t m_blocks = 0;     // DATA blocks taken in order
    uint64_t m_ackedBlocks = 0;
    bool m_gapAnswered = false;  // one early ACK per gap in a window...
    uint16_t m_gapReach = 0;     // ...unless a block comes again: how far past the gap we saw
    int m_resends = 0;
    Clock::time_point m_lastProgress{};
    zu::tftp::RttEstimator m_rtt;
    Clock::time_point m_deadline{};
};

}  // namespace zu::emu::tftp
