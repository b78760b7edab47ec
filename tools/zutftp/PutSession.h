#pragma once

#include <asio/ip/udp.hpp>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/zutftp/TftpPacket.h"

namespace zu::tftp {

using Endpoint = asio::ip::udp::endpoint;

struct Datagram {
    Bytes bytes;
    Endpoint to;
};

struct SessionOptions {
    std::size_t blockSize = 512;  // RFC 1350; smaller only in tests (block number rollover)
    int maxRetries = 5;           // resends of one packet before giving up
};

enum class SessionState { Running, Succeeded, Failed };

enum class Failure {
    None,
    NoAnswer,      // the write request was never answered
    Stalled,       // the server stopped acknowledging during the transfer
    ServerError,   // the server sent an ERROR packet
    LocalRead,     // the local file could not be read to the end
    Protocol,      // the server sent a packet that has no place in a write transfer
    TotalTimeout,  // the transfer ran past its total bound
};

// What the caller must do after an event: send these datagrams, and whether to restart the
// retransmission timer (only when a new or resent packet went out, so that duplicates and
// stray packets cannot keep a dead transfer alive).
struct Reaction {
    std::vector<Datagram> send;
    bool restartTimer = false;
};

// The client side of one RFC 1350 write transfer (WRQ, octet mode), without sockets or clocks:
// the caller feeds it datagrams and time-outs and sends what it returns.
//
// The first answer from the server's address fixes the transfer ID (the server's port);
// later packets from any other source get ERROR 5 and are otherwise ignored. A DATA block is
// sent again only on a time-out, never because of a duplicate ACK (no Sorcerer's Apprentice).
// Block numbers wrap from 65535 to 0.
class PutSession {
public:
    PutSession(Endpoint server, std::string remoteName, std::istream& source,
               SessionOptions options = {});

    Reaction start();
    Reaction onDatagram(const Endpoint& from, std::span<const uint8_t> bytes);
    Reaction onTimeout();
    // Gives up because the total bound ran out; tells the server when it is known.
    Reaction abandon();

    SessionState state() const { return m_state; }
    Failure failure() const { return m_failure; }
    uint16_t serverErrorCode() const { return m_serverErrorCode; }
    const std::string& serverErrorText() const { return m_serverErrorText; }
    uint64_t bytesAcknowledged() const { return m_bytesAcked; }
    uint64_t blocksAcknowledged() const { return m_blocksAcked; }
    uint64_t resends() const { return m_resends; }
    std::optional<Endpoint> transferPeer() const { return m_tid; }

private:
    Reaction acknowledged();
    Reaction fail(Failure why, std::optional<Bytes> tellServer = std::nullopt);
    Endpoint peer() const { return m_tid ? *m_tid : m_server; }

    Endpoint m_server;
    std::string m_remoteName;
    std::istream& m_source;
    SessionOptions m_options;

    SessionState m_state = SessionState::Running;
    Failure m_failure = Failure::None;
    uint16_t m_serverErrorCode = 0;
    std::string m_serverErrorText;

    std::optional<Endpoint> m_tid;  // the server's transfer port, once it answered
    uint16_t m_awaitedAck = 0;      // block number the packet in flight is acknowledged with
    Bytes m_inFlight;               // the last WRQ or DATA sent, resent on a time-out
    bool m_dataInFlight = false;    // m_inFlight is DATA (else the WRQ)
    std::size_t m_inFlightPayload = 0;
    bool m_lastBlockInFlight = false;
    int m_retries = 0;

    uint64_t m_bytesAcked = 0;
    uint64_t m_blocksAcked = 0;
    uint64_t m_resends = 0;
};

}  // namespace zu::tftp
