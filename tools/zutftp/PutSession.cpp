#include "tools/zutftp/PutSession.h"

#include <utility>

namespace zu::tftp {

PutSession::PutSession(Endpoint server, std::string remoteName, std::istream& source,
                       SessionOptions options)
    : m_server(std::move(server)),
      m_remoteName(std::move(remoteName)),
      m_source(source),
      m_options(options) {
    if (m_options.blockSize == 0) m_options.blockSize = 512;
}

Reaction PutSession::start() {
    m_inFlight = makeWriteRequest(m_remoteName);
    m_awaitedAck = 0;
    return {{{m_inFlight, m_server}}, true};
}

Reaction PutSession::onDatagram(const Endpoint& from, std::span<const uint8_t> bytes) {
    if (m_state != SessionState::Running || m_inFlight.empty()) return {};

    const auto packet = parsePacket(bytes);
    if (!m_tid) {
        // Until the server answers, only its address counts; its answer may come from any port.
        if (from.address() != m_server.address() || !packet) return {};
    } else if (from != *m_tid) {
        // A stray packet from another transfer: tell its sender, carry on with ours.
        if (packet && packet->opcode == Opcode::Error) return {};
        return {{{makeError(kUnknownTransferId, "Unknown transfer ID"), from}}, false};
    }
    if (!packet) return {};

    switch (packet->opcode) {
    case Opcode::Error:
        if (!m_tid) m_tid = from;
        m_serverErrorCode = packet->errorCode;
        m_serverErrorText = packet->errorText;
        return fail(Failure::ServerError);
    case Opcode::Ack:
        if (packet->block != m_awaitedAck) return {};  // duplicate or stale: wait on
        if (!m_tid) m_tid = from;
        return acknowledged();
    default:
        if (!m_tid) m_tid = from;
        return fail(Failure::Protocol, makeError(kIllegalOperation, "Illegal TFTP operation"));
    }
}

Reaction PutSession::acknowledged() {
    m_retries = 0;
    if (m_dataInFlight) {
        m_bytesAcked += m_inFlightPayload;
        ++m_blocksAcked;
        if (m_lastBlockInFlight) {
            m_state = SessionState::Succeeded;
            m_inFlight.clear();
            return {};
        }
    }

    std::vector<uint8_t> chunk(m_options.blockSize);
    m_source.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    if (m_source.bad()) return fail(Failure::LocalRead, makeError(kNotDefined, "Local read error"));
    chunk.resize(static_cast<std::size_t>(m_source.gcount()));

    ++m_awaitedAck;  // wraps from 65535 to 0
    m_inFlightPayload = chunk.size();
    m_lastBlockInFlight = chunk.size() < m_options.blockSize;
    m_inFlight = makeData(m_awaitedAck, chunk);
    m_dataInFlight = true;
    return {{{m_inFlight, peer()}}, true};
}

Reaction PutSession::onTimeout() {
    if (m_state != SessionState::Running) return {};
    if (m_retries >= m_options.maxRetries)
        return fail(m_tid ? Failure::Stalled : Failure::NoAnswer);
    ++m_retries;
    ++m_resends;
    return {{{m_inFlight, peer()}}, true};
}

Reaction PutSession::abandon() {
    if (m_state != SessionState::Running) return {};
    return fail(Failure::TotalTimeout, makeError(kNotDefined, "Transfer timed out"));
}

Reaction PutSession::fail(Failure why, std::optional<Bytes> tellServer) {
    m_state = SessionState::Failed;
    m_failure = why;
    m_inFlight.clear();
    if (tellServer && m_tid) return {{{std::move(*tellServer), *m_tid}}, false};
    return {};
}

}  // namespace zu::tftp
