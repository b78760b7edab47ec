#include "emulator/loader/TftpWriteServer.h"

#include <zlib.h>

#include <algorithm>

namespace zu::emu::tftp {

namespace {

using namespace zu::tftp;
using zu::tftp::RttEstimator;

// A decimal option value within [low, high]; nothing for anything else.
std::optional<uint64_t> optionNumber(const std::string& text, uint64_t low, uint64_t high) {
    const auto value = parseOptionNumber(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return value;
}

RttEstimator::Limits limitsOf(const ServerSettings& s) {
    return {s.resendAfter, std::min(s.minimumResendAfter, s.resendAfter), s.resendAfter};
}

uint32_t crcUpdate(uint32_t crc, std::span<const uint8_t> bytes) {
    // zlib takes the length as uInt; a DATA payload is far below that.
    return static_cast<uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

}  // namespace

Clock::duration busyAfter(const std::vector<Outgoing>& sent, const ServerSettings& settings) {
    const auto answers = std::count_if(sent.begin(), sent.end(),
                                       [](const Outgoing& o) { return o.via != Via::Listen; });
    return answers * Clock::duration(settings.answerDelay);
}

TftpWriteServer::TftpWriteServer(ServerSettings settings)
    : m_settings(std::move(settings)), m_rtt(limitsOf(m_settings)) {}

std::optional<Clock::time_point> TftpWriteServer::deadline() const {
    if (m_phase == Phase::Idle) return std::nullopt;
    return m_deadline;
}

// The next resend after the measured wait; once the resends are used up, only the end of the
// client's time to speak.
void TftpWriteServer::armTimer(Clock::time_point now) {
    const auto giveUp = m_lastProgress + m_settings.giveUpAfter;
    m_deadline =
        m_resends >= m_settings.maxResends ? giveUp : std::min(now + m_rtt.timeout(), giveUp);
}

Outgoing TftpWriteServer::toClient(Bytes datagram, Via via) const {
    return Outgoing{via, m_client, std::move(datagram)};
}

// A new answer (ACK or OACK): the block that follows it measures the round trip.
Outgoing TftpWriteServer::answer(Bytes datagram, Clock::time_point now) {
    m_lastAnswer = std::move(datagram);
    m_answeredAt = now;
    m_answerCopies = 1;
    m_measuring = true;
    armTimer(now);
    return toClient(m_lastAnswer);
}

// The last answer once more: what follows it may answer either copy (Karn's rule).
Outgoing TftpWriteServer::answerAgain(Clock::time_point now) {
    ++m_answerCopies;
    m_measuring = false;
    armTimer(now);
    return toClient(m_lastAnswer);
}

Outgoing TftpWriteServer::fail(uint16_t code, const std::string& text) {
    m_phase = Phase::Idle;
    m_status.phase = TransferStatus::Phase::Failed;
    m_status.error = text;
    m_image = Bytes();
    return toClient(makeError(code, text));
}

std::vector<Outgoing> TftpWriteServer::onListenDatagram(Endpoint from,
                                                        std::span<const uint8_t> datagram,
                                                        Clock::time_point now) {
    const auto in = parsePacket(datagram);
    auto refuse = [&](uint16_t code, const std::string& text) {
        return std::vector<Outgoing>{{Via::Listen, from, makeError(code, text)}};
    };
    if (!in) return refuse(kIllegalOperation, "Illegal TFTP operation");
    switch (in->opcode) {
        case Opcode::Wrq:
            if (m_phase == Phase::Receiving) {
                // The client did not hear our answer and asks again: answer again.
                if (from == m_client && m_blocks == 0) return {answerAgain(now)};
                return refuse(kNotDefined, "Busy: another upload is running");
            }
            return startTransfer(from, *in, now);
        case Opcode::Rrq:
            return refuse(kAccessViolation, "This terminal only takes uploads");
        case Opcode::Error:
            return {};  // never answer an error
        default:
            return refuse(kIllegalOperation, "Illegal TFTP operation");
    }
}

std::vector<Outgoing> TftpWriteServer::startTransfer(Endpoint from, const Packet& request,
                                                     Clock::time_point now) {
    auto refuse = [&](uint16_t code, const std::string& text) {
        return std::vector<Outgoing>{{Via::Listen, from, makeError(code, text)}};
    };
    if (!equalsIgnoreCase(request.mode, "octet"))
        return refuse(kNotDefined, "Only octet mode is taken");

    TransferStatus next;
    next.phase = TransferStatus::Phase::Receiving;
    next.transfers = m_status.transfers + 1;
    next.crc32 = crcUpdate(0, {});
    Options granted;
    // Options switched off or unknown are ignored, as RFC 2347 lets a server do. (The codec
    // refuses a request that names an option twice.)
    for (const auto& [name, value] : request.options) {
        if (equalsIgnoreCase(name, kOptBlockSize) && m_settings.blksize) {
            // Asked above the RFC's 65464 is granted at our largest, not refused.
            const auto size = optionNumber(value, kMinBlockSize, UINT16_MAX);
            if (!size) return refuse(kOptionRefused, "Bad blksize: " + value.substr(0, 20));
            next.blockSize =
                static_cast<uint16_t>(std::min<uint64_t>(*size, m_settings.maxBlockSize));
            granted.push_back({std::string(kOptBlockSize), std::to_string(next.blockSize)});
        } else if (equalsIgnoreCase(name, kOptTransferSize) && m_settings.tsize) {
            const auto size = optionNumber(value, 0, UINT64_MAX);
            if (!size) return refuse(kOptionRefused, "Bad tsize: " + value.substr(0, 20));
            if (*size > m_settings.maxImageBytes)
                return refuse(kDiskFull, "File too large: the limit is " +
                                             std::to_string(m_settings.maxImageBytes) + " bytes");
            next.announced = *size;
            granted.push_back({std::string(kOptTransferSize), std::to_string(*size)});
        } else if (equalsIgnoreCase(name, kOptWindowSize) && m_settings.windowsize) {
            const auto window = optionNumber(value, kMinWindowSize, kMaxWindowSize);
            if (!window) return refuse(kOptionRefused, "Bad windowsize: " + value.substr(0, 20));
            next.window = static_cast<uint16_t>(std::min<uint64_t>(*window, m_settings.maxWindow));
            granted.push_back({std::string(kOptWindowSize), std::to_string(next.window)});
        }
    }

    m_status = next;
    m_phase = Phase::Receiving;
    m_client = from;
    m_image = Bytes();
    m_blocks = 0;
    m_ackedBlocks = 0;
    m_gapAnswered = false;
    m_resends = 0;
    m_lastProgress = now;
    m_rtt = RttEstimator(limitsOf(m_settings));
    Outgoing first = answer(granted.empty() ? makeAck(0) : makeOack(granted), now);
    first.via = Via::NewTransfer;
    return {first};
}

std::vector<Outgoing> TftpWriteServer::onTransferDatagram(Endpoint from,
                                                          std::span<const uint8_t> datagram,
                                                          Clock::time_point now) {
    const auto in = parsePacket(datagram);
    if (in && in->opcode == Opcode::Error && (m_phase == Phase::Idle || from != m_client))
        return {};  // never answer an error
    // RFC 1350: a packet from another port gets ERROR 5 there; the transfer goes on.
    if (m_phase == Phase::Idle || from != m_client)
        return {{Via::Transfer, from, makeError(kUnknownTransferId, "Unknown transfer ID")}};
    if (m_phase == Phase::Dallying) {
        // Our last ACK was lost: the client sends its last block again.
        if (in && in->opcode == Opcode::Data && in->block == static_cast<uint16_t>(m_blocks)) {
            ++m_answerCopies;
            return {toClient(m_lastAnswer)};
        }
        return {};
    }
    if (!in) return {fail(kIllegalOperation, "Illegal TFTP operation")};
    switch (in->opcode) {
        case Opcode::Data:
            return takeData(*in, now);
        case Opcode::Error:
            m_phase = Phase::Idle;
            m_status.phase = TransferStatus::Phase::Failed;
            m_status.error =
                "The client ended the upload (error " + std::to_string(in->errorCode) + ")";
            m_image = Bytes();
            return {};
        default:
            return {fail(kIllegalOperation, "Illegal TFTP operation")};
    }
}

std::vector<Outgoing> TftpWriteServer::takeData(const Packet& data, Clock::time_point now) {
    const auto expected = static_cast<uint16_t>(m_blocks + 1);
    if (data.block != expected && m_settings.ackEveryOutOfOrder) {
        // Every block out of order tells the client again where to go on from.
        if (m_ackedBlocks == m_blocks && m_lastAnswer == makeAck(static_cast<uint16_t>(m_blocks)))
            return {answerAgain(now)};
        m_ackedBlocks = m_blocks;
        return {answer(makeAck(static_cast<uint16_t>(m_blocks)), now)};
    }
    if (data.block != expected) {
        const auto behind = static_cast<uint16_t>(expected - data.block);
        if (behind <= m_status.window) {
            // A block we hold already. When it is the last one we acknowledged, the client
            // did not hear that ACK and sent its window again (or probed with its last block):
            // acknowledge again, once per copy. Other doubles are dropped quietly.
            if (m_ackedBlocks != m_blocks || data.block != static_cast<uint16_t>(m_blocks))
                return {};
            return {answerAgain(now)};
        }
        // A gap in the window: say at once where the client has to go on from (RFC 7440),
        // once; the rest of the window adds nothing. A block at or before one already seen
        // past the gap was sent again: the client did not hear us, so say it again.
        const auto past = static_cast<uint16_t>(data.block - expected);
        if (m_gapAnswered) {
            if (past > m_gapReach) {
                m_gapReach = past;
                return {};
            }
            m_gapReach = past;
            return {answerAgain(now)};
        }
        m_gapAnswered = true;
        m_gapReach = past;
        m_ackedBlocks = m_blocks;
        return {answer(makeAck(static_cast<uint16_t>(m_blocks)), now)};
    }
    if (data.payload.size() > m_status.blockSize)
        return {fail(kIllegalOperation, "DATA block larger than the block size")};
    if (m_image.size() + data.payload.size() > m_settings.maxImageBytes)
        return {fail(kDiskFull, "File too large: the limit is " +
                                    std::to_string(m_settings.maxImageBytes) + " bytes")};
    m_image.insert(m_image.end(), data.payload.begin(), data.payload.end());
    m_status.crc32 = crcUpdate(m_status.crc32, data.payload);
    m_status.received = m_image.size();
    ++m_blocks;
    m_gapAnswered = false;
    m_resends = 0;
    m_lastProgress = now;
    // The first block after an answer sent once: the client's round trip, as we see it.
    if (m_measuring && m_answerCopies == 1) m_rtt.sample(now - m_answeredAt);
    m_measuring = false;
    armTimer(now);
    if (data.payload.size() < m_status.blockSize) return finish(now);
    if (m_blocks - m_ackedBlocks < m_status.window) return {};
    m_ackedBlocks = m_blocks;
    return {answer(makeAck(data.block), now)};
}

std::vector<Outgoing> TftpWriteServer::finish(Clock::time_point now) {
    if (m_status.announced && *m_status.announced != m_image.size())
        return {fail(kNotDefined, "Received " + std::to_string(m_image.size()) +
                                      " bytes, but tsize announced " +
                                      std::to_string(*m_status.announced))};
    if (m_settings.store) {
        const std::string error = m_settings.store(std::move(m_image));
        m_image = Bytes();
        if (!error.empty()) return {fail(kDiskFull, error)};
    }
    m_image = Bytes();
    m_status.phase = TransferStatus::Phase::Done;
    m_phase = Phase::Dallying;
    m_ackedBlocks = m_blocks;
    Outgoing last = answer(makeAck(static_cast<uint16_t>(m_blocks)), now);
    // Stay a while for a last block sent again because this ACK was lost (RFC 1350).
    m_deadline = now + 2 * m_settings.resendAfter;
    return {last};
}

std::vector<Outgoing> TftpWriteServer::onTimer(Clock::time_point now) {
    if (m_phase == Phase::Idle || now < m_deadline) return {};
    if (m_phase == Phase::Dallying) {
        m_phase = Phase::Idle;
        return {};
    }
    if (now - m_lastProgress >= m_settings.giveUpAfter)
        return {fail(kNotDefined, "Timed out: the client went silent")};
    if (m_resends >= m_settings.maxResends) {
        armTimer(now);
        return {};
    }
    ++m_resends;
    m_rtt.backOff();
    // Before the first block the answer to the request; later an ACK of the last block
    // taken in order, from which the client goes on (RFC 7440).
    if (m_blocks > 0 && m_ackedBlocks != m_blocks) {
        m_ackedBlocks = m_blocks;
        m_lastAnswer = makeAck(static_cast<uint16_t>(m_blocks));
        m_answerCopies = 0;  // a new ACK, but late: what follows it is no round trip
    }
    return {answerAgain(now)};
}

}  // namespace zu::emu::tftp
