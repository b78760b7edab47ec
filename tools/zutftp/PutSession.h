#pragma once

#include <asio/ip/udp.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tftp/RttEstimator.h"
#include "tftp/TftpPacket.h"

namespace zu::tftp {

using Endpoint = asio::ip::udp::endpoint;

struct Datagram {
    Bytes bytes;
    Endpoint to;
};

// What the write request offers (RFC 2347). The server may grant less, or ignore it all.
struct OptionOffer {
    std::size_t blockSize = 1428;  // RFC 2348: fits one Ethernet frame, with room for tunnels
    uint16_t windowSize = 16;      // RFC 7440: 16 blocks (23 KB) fit a small receiver's buffer
    std::optional<uint64_t> transferSize;  // RFC 2349: the file's size, when known
};

using Clock = std::chrono::steady_clock;

// The wait for an answer never goes below this, however short the measured round trip: a PC
// busy with other work wakes up late now and then, and a resend that early only adds traffic.
inline constexpr std::chrono::milliseconds kMinimumTimeout{30};

struct SessionOptions {
    std::size_t blockSize = 512;  // without options (RFC 1350); smaller only in tests (rollover)
    int maxRetries = 5;           // resends without progress before giving up
    std::optional<OptionOffer> offer;  // none: a plain RFC 1350 request
    // The wait for an answer until a round trip is measured, and the most a wait grows to by
    // back-off. Giving up takes maxRetries resends without progress and a silence of at least
    // (maxRetries + 1) times this, as long as fixed waits of this length would take.
    std::chrono::milliseconds timeout{1000};
    std::chrono::milliseconds minimumTimeout = kMinimumTimeout;
    std::function<Clock::time_point()> now = [] { return Clock::now(); };  // tests inject one
};

enum class SessionState { Running, Succeeded, Failed };

enum class Failure {
    None,
    NoAnswer,     // the write request was never answered
    Stalled,      // the server stopped acknowledging during the transfer
    ServerError,  // the server sent an ERROR packet
    LocalRead,    // the local file could not be read to the end
    Protocol,     // the server sent a packet that has no place in a write transfer
};

// What the caller must do after an event: send `send` from the current local port; then, when
// `sendFromNewPort` is not empty, open a new local port (a new transfer ID, so that late
// packets of the abandoned transfer never reach the new one) and send those from it.
// `restartTimer` tells that the retransmission timer started again (the session keeps it: see
// deadline()); it restarts only when a new or resent window or request went out, so duplicates
// and stray packets cannot keep a dead transfer alive.
struct Reaction {
    std::vector<Datagram> send;
    std::vector<Datagram> sendFromNewPort;
    bool restartTimer = false;
};

// The client side of one write transfer (WRQ, octet mode), without sockets or clocks: the
// caller feeds it datagrams and time-outs and sends what it returns.
//
// With an offer, the request carries options. An OACK is checked (only options offered, no
// value above the offer) and sets the block and window size; a plain ACK 0 means RFC 1350.
// An ERROR in answer to the request with options, or an OACK that fails the check (answered
// with ERROR 8), leads to one new request without options from a new port.
//
// Blocks go out a window at a time (one block without a windowsize). An ACK moves the window
// to the block after it; an ACK inside the window (the receiver saw a gap, RFC 7440) resends
// from the block after it at once. A time-out resends the window from the block after the last
// one acknowledged.
//
// The time-out follows the measured round trip (RttEstimator): a sample from each answer to a
// request or window sent once (Karn's rule), taken only from an answer to the last block sent,
// which the receiver sends at once; the wait doubles on consecutive time-outs. Giving up comes
// only after maxRetries time-outs in a row without progress and a silence as long as fixed
// time-outs of `timeout` would take.
//
// A loss inside a window costs about one round trip: a lost DATA block shows as an ACK inside
// the window; a lost last block or a lost ACK is found by a probe, the last block sent once
// more two smoothed round trips after the window (a tail-loss probe), which the receiver
// answers with the ACK it owes. With a window of more than one block, a repeated ACK of the
// block before the window is the receiver's word that the window's first block is missing,
// when it comes late enough to be an answer to this window (a copy of the ACK that started
// the window, or the answer to a block we sent twice, is dropped).
//
// Each hole is repaired once, as TCP's fast recovery does: the window goes again from the hole,
// and until an ACK reaches the end of that repair, further ACKs of the block before the hole
// are counted, not answered. A receiver that ACKs every block out of order, or one slow to
// answer that sends those ACKs long after the repair left, cannot make the window go again
// for each of them (no Sorcerer's Apprentice). Each counted ACK starts the repair's own wait
// again, as long as the blocks sent past the hole can explain it; when the wait runs out (the
// repair's own first block was lost), the time-out resends. An ACK inside the repair is a new
// hole, with a repair of its own. Round trips are measured only from windows sent outside a
// repair: a repair waits at the receiver behind the blocks before it.
// With one block, only a time-out resends.
//
// A receiver may answer every block out of order, and one slow to answer (a loader writing
// flash) takes its time over each of those answers: every block sent past a hole, or sent
// again while it holds it, costs it an answer. Once a repair showed such a receiver (several
// ACKs of the hole's block), a repair whose own first block was lost again (more ACKs of the
// hole than the blocks sent before it explain) goes again at once, once per hole, rather than
// when its wait runs out. A time-out sends the first block alone, which such a receiver
// answers with where it is (it may hold all but the window's end), and the rest of the window
// a round trip later if no answer came, rather than the window it mostly holds, each block an
// answer; only a receiver that showed that it answers a gap once gets the whole window at once.
//
// The first answer from the server's address fixes the transfer ID (the server's port); later
// packets from any other source get ERROR 5 and are otherwise ignored. Block numbers wrap
// from 65535 to 0.
class PutSession {
public:
    PutSession(Endpoint server, std::string remoteName, std::istream& source,
               SessionOptions options = {});

    Reaction start();
    Reaction onDatagram(const Endpoint& from, std::span<const uint8_t> bytes);
    // When onTimer() is due next: a probe, the rest of a window sent in two parts or the
    // time-out; nothing once the session ended.
    std::optional<Clock::time_point> deadline() const;
    // Does what is due by now: a probe, the rest of a window sent in two parts, or the time-out.
    Reaction onTimer();
    // The time-out ran out: resend, or give up.
    Reaction onTimeout();

    SessionState state() const { return m_state; }
    Failure failure() const { return m_failure; }
    uint16_t serverErrorCode() const { return m_serverErrorCode; }
    const std::string& serverErrorText() const { return m_serverErrorText; }
    uint64_t bytesAcknowledged() const { return m_bytesAcked; }
    uint64_t resends() const { return m_resends; }  // windows, blocks and requests sent again
    uint64_t timeouts() const { return m_timeouts; }
    uint64_t probes() const { return m_probes; }
    // Windows sent again from a hole the receiver told of, and its ACKs of the same block
    // counted (not answered) while such a repair was out.
    uint64_t repairs() const { return m_repairs; }
    uint64_t repeatsCounted() const { return m_repeatsTotal; }
    // Windows sent in two parts (after a time-out, see above).
    uint64_t splitWindows() const { return m_splitWindows; }
    // Time-outs in a row without progress.
    int retries() const { return m_retries; }
    const RttEstimator& roundTrip() const { return m_rtt; }
    std::optional<Endpoint> transferPeer() const { return m_tid; }

    // Known once the server answered the request; 0 before.
    std::size_t blockSize() const { return m_blockSize; }
    std::size_t windowSize() const { return m_windowSize; }
    // The server granted options (OACK).
    bool optionsGranted() const { return m_granted; }
    // The request went out again without options after the first one was refused.
    bool fellBack() const { return m_fellBack; }

private:
    Reaction onRequestAnswer(const Endpoint& from, const Packet& packet);
    Reaction onTransferPacket(const Packet& packet);
    Reaction onAck(uint16_t block);
    Reaction onRepeatedAck();
    Reaction repair();
    Reaction resendFromHole(std::size_t firstPart);
    Reaction countRepeat();
    Clock::duration probeWait() const;
    Reaction probe();
    bool acceptOack(const Options& granted);
    Reaction refuseOack(const Endpoint& from);
    Reaction beginTransfer(std::size_t blockSize, std::size_t windowSize);
    Reaction sendWindow(std::size_t firstPart);
    Reaction sendRest();
    void scheduleProbe(std::size_t inFlight);
    Clock::duration restWait() const;
    void measured(Clock::duration roundTrip);
    Reaction fallBack(std::optional<Datagram> tellServer);
    Reaction fail(Failure why, std::optional<Bytes> tellServer = std::nullopt);
    Reaction sendRequest();
    Reaction timerStarted(Reaction r);
    void progressed();
    bool readUpTo(std::size_t blocks);
    Endpoint peer() const { return m_tid ? *m_tid : m_server; }
    Clock::time_point timeoutAt() const { return m_timerStart + m_rtt.timeout(); }

    // A block read from the file and not acknowledged yet.
    struct Block {
        Bytes payload;
        Clock::time_point sentAt{};  // its last copy
        int copies = 0;              // sent so far
    };

    Endpoint m_server;
    std::string m_remoteName;
    std::istream& m_source;
    SessionOptions m_options;

    SessionState m_state = SessionState::Running;
    Failure m_failure = Failure::None;
    uint16_t m_serverErrorCode = 0;
    std::string m_serverErrorText;

    bool m_requesting = false;  // the request is in flight, not answered yet
    bool m_offering = false;    // the request in flight carries options
    bool m_fellBack = false;
    bool m_granted = false;
    Bytes m_request;
    Clock::time_point m_requestSentAt{};
    int m_requestCopies = 0;
    std::optional<Endpoint> m_tid;  // the server's transfer port, once it answered

    std::size_t m_blockSize = 0;
    std::size_t m_windowSize = 0;
    uint64_t m_acked = 0;          // blocks acknowledged (block numbers are this, mod 65536)
    std::deque<Block> m_unacked;   // blocks m_acked + 1 on, read but not acknowledged
    uint64_t m_sent = 0;           // the last block of the window in flight, as far as sent
    uint64_t m_highestSent = 0;    // the highest block sent at all
    bool m_lastBlockRead = false;  // the short block that ends the file is in m_unacked
    bool m_repeatOwed = false;     // the last ACK named a block sent twice: one more may come
    bool m_ackedOnce = true;       // the last block acknowledged went out once
    Clock::time_point m_windowSentAt{};
    bool m_windowMeasurable = true;  // the window in flight went out outside a repair
    bool m_repairing = false;        // the window was sent again from a hole, not yet answered
    uint64_t m_repeatsCounted = 0;   // ACKs of the block before the hole since the repair
    uint64_t m_repeatsExpected = 0;  // as many as the blocks sent past the hole can explain
    uint64_t m_backlog = 0;          // blocks sent past the hole before the repair
    std::optional<uint64_t> m_repairedAgainAt;  // the hole a repair went again for at once
    // The receiver answered one hole several times: each block past a hole costs it an answer.
    bool m_answersEveryGap = false;
    // A repair showed a receiver that answers a gap once, whatever went past it.
    bool m_answersGapOnce = false;
    std::size_t m_windowBlocks = 0;             // the blocks of the window in flight, both parts
    std::optional<Clock::time_point> m_restAt;  // when the rest of a window in two parts goes

    RttEstimator m_rtt;
    std::optional<Clock::duration> m_shortestRoundTrip;
    Clock::time_point m_timerStart{};
    std::optional<Clock::time_point> m_probeAt;
    Clock::time_point m_lastProgress{};
    int m_retries = 0;
    uint64_t m_bytesAcked = 0;
    uint64_t m_resends = 0;
    uint64_t m_timeouts = 0;
    uint64_t m_probes = 0;
    uint64_t m_repairs = 0;
    uint64_t m_repeatsTotal = 0;
    uint64_t m_splitWindows = 0;
};

}  // namespace zu::tftp
