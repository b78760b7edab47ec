#include "tools/zutftp/PutSession.h"

#include <algorithm>
#include <utility>

namespace zu::tftp {

namespace {

Options offeredOptions(const OptionOffer& offer) {
    Options o{{std::string(kOptBlockSize), std::to_string(offer.blockSize)}};
    if (offer.transferSize)
        o.push_back({std::string(kOptTransferSize), std::to_string(*offer.transferSize)});
    o.push_back({std::string(kOptWindowSize), std::to_string(offer.windowSize)});
    return o;
}

// A probe goes out no sooner than this after its window, however short the round trip.
constexpr Clock::duration kMinimumProbeWait = std::chrono::milliseconds(2);

// The rest of a window sent in two parts waits at least this long over the shortest round trip
// for word from the receiver: the round trip varies by more than that on a busy PC.
constexpr Clock::duration kMinimumRestMargin = std::chrono::milliseconds(1);

// ACKs of a hole's block counted in one repair that show a receiver answering every block past
// a hole: one that answers a gap once repeats its ACK only for a copy sent again (the repair's
// first block past the hole, a probe), not four times.
constexpr uint64_t kRepeatsOfAnEveryGapReceiver = 4;

RttEstimator::Limits limitsOf(const SessionOptions& o) {
    const Clock::duration initial = std::max(o.timeout, std::chrono::milliseconds(1));
    return {initial, std::min<Clock::duration>(o.minimumTimeout, initial), initial};
}

}  // namespace

PutSession::PutSession(Endpoint server, std::string remoteName, std::istream& source,
                       SessionOptions options)
    : m_server(std::move(server)),
      m_remoteName(std::move(remoteName)),
      m_source(source),
      m_options(std::move(options)),
      m_rtt(limitsOf(m_options)) {
    if (m_options.blockSize == 0) m_options.blockSize = kDefaultBlockSize;
    if (auto& offer = m_options.offer) {
        offer->blockSize = std::clamp<std::size_t>(offer->blockSize, kMinBlockSize, kMaxBlockSize);
        offer->windowSize = std::max<uint16_t>(offer->windowSize, 1);
    }
}

Reaction PutSession::start() {
    m_offering = m_options.offer.has_value();
    m_request = makeWriteRequest(m_remoteName, "octet",
                                 m_offering ? offeredOptions(*m_options.offer) : Options{});
    m_requesting = true;
    m_requestCopies = 0;
    progressed();
    return sendRequest();
}

Reaction PutSession::sendRequest() {
    m_requestSentAt = m_options.now();
    ++m_requestCopies;
    return timerStarted({{{m_request, m_server}}, {}, true});
}

// Every new or resent window or request starts the time-out again.
Reaction PutSession::timerStarted(Reaction r) {
    m_timerStart = m_options.now();
    m_probeAt.reset();
    return r;
}

// A new acknowledgement (or the answer to the request): the count of time-outs in a row and
// the silence start again.
void PutSession::progressed() {
    m_retries = 0;
    m_lastProgress = m_options.now();
}

Reaction PutSession::onDatagram(const Endpoint& from, std::span<const uint8_t> bytes) {
    if (m_state != SessionState::Running || (!m_requesting && m_blockSize == 0)) return {};

    const auto packet = parsePacket(bytes);
    // An OACK that does not parse is still an answer to the options: a wrong one.
    const bool malformedOack = !packet && bytes.size() >= 2 && bytes[0] == 0 &&
                               bytes[1] == static_cast<uint8_t>(Opcode::Oack);
    if (!m_tid) {
        // Until the server answers, only its address counts; its answer may come from any port.
        if (from.address() != m_server.address() || (!packet && !malformedOack)) return {};
    } else if (from != *m_tid) {
        // A stray packet from another transfer: tell its sender, carry on with ours.
        if (packet && packet->opcode == Opcode::Error) return {};
        return {{{makeError(kUnknownTransferId, "Unknown transfer ID"), from}}, {}, false};
    }
    if (!packet) return malformedOack && m_requesting ? refuseOack(from) : Reaction{};
    if (m_requesting) return onRequestAnswer(from, *packet);
    return onTransferPacket(*packet);
}

Reaction PutSession::refuseOack(const Endpoint& from) {
    m_tid = from;
    if (!m_offering)
        return fail(Failure::Protocol, makeError(kOptionRefused, "No options were requested"));
    return fallBack(Datagram{makeError(kOptionRefused, "Options not acceptable"), from});
}

Reaction PutSession::onRequestAnswer(const Endpoint& from, const Packet& packet) {
    switch (packet.opcode) {
        case Opcode::Error:
            if (m_offering) return fallBack(std::nullopt);  // perhaps it is the options it refuses
            m_tid = from;
            m_serverErrorCode = packet.errorCode;
            m_serverErrorText = packet.errorText;
            return fail(Failure::ServerError);
        case Opcode::Ack:
            if (packet.block != 0) return {};  // not the answer to a request: wait on
            m_tid = from;
            // Without an OACK the server took none of the options: RFC 1350 as it stands.
            return beginTransfer(m_options.blockSize, 1);
        case Opcode::Oack:
            if (!m_offering || !acceptOack(packet.options)) return refuseOack(from);
            m_tid = from;
            m_granted = true;
            {
                const auto blockSize = findOption(packet.options, kOptBlockSize);
                const auto windowSize = findOption(packet.options, kOptWindowSize);
                return beginTransfer(blockSize ? *parseOptionNumber(*blockSize) : kDefaultBlockSize,
                                     windowSize ? *parseOptionNumber(*windowSize) : 1);
            }
        default:
            m_tid = from;
            return fail(Failure::Protocol, makeError(kIllegalOperation, "Illegal TFTP operation"));
    }
}

// An OACK may hold only options we offered, each at most once, with a value we can live with.
bool PutSession::acceptOack(const Options& granted) {
    const OptionOffer& offer = *m_options.offer;
    for (const auto& o : granted) {
        const auto value = parseOptionNumber(o.value);
        if (!value) return false;
        if (equalsIgnoreCase(o.name, kOptBlockSize)) {
            if (*value < kMinBlockSize || *value > offer.blockSize) return false;
        } else if (equalsIgnoreCase(o.name, kOptWindowSize)) {
            if (*value < kMinWindowSize || *value > offer.windowSize) return false;
        } else if (equalsIgnoreCase(o.name, kOptTransferSize)) {
            // The server echoes the size of a file it receives.
            if (!offer.transferSize || *value != *offer.transferSize) return false;
        } else {
            return false;
        }
    }
    return true;
}

Reaction PutSession::beginTransfer(std::size_t blockSize, std::size_t windowSize) {
    // The answer to a request sent once is the first round trip measured.
    if (m_requestCopies == 1) measured(m_options.now() - m_requestSentAt);
    m_requesting = false;
    m_request.clear();
    m_blockSize = blockSize;
    m_windowSize = windowSize;
    progressed();
    return sendWindow(m_windowSize);
}

Reaction PutSession::onTransferPacket(const Packet& packet) {
    switch (packet.opcode) {
        case Opcode::Error:
            m_serverErrorCode = packet.errorCode;
            m_serverErrorText = packet.errorText;
            return fail(Failure::ServerError);
        case Opcode::Ack:
            return onAck(packet.block);
        case Opcode::Oack:
            // The server did not see our first DATA and repeats its OACK: an ACK 0 once more.
            if (m_granted && m_acked == 0) return onRepeatedAck();
            return {};
        default:
            return fail(Failure::Protocol, makeError(kIllegalOperation, "Illegal TFTP operation"));
    }
}

Reaction PutSession::onAck(uint16_t block) {
    const auto ahead = static_cast<uint16_t>(block - static_cast<uint16_t>(m_acked));
    if (ahead == 0) return onRepeatedAck();
    // Older than the window, or never sent: stale. (The receiver may hold blocks sent before
    // the first part of a window in two parts.)
    if (ahead > m_highestSent - m_acked) return {};

    const Block& named = m_unacked[ahead - 1];
    // The receiver answers the last block of a window at once; an ACK inside the window may
    // have waited for its timer, so only the former measures the round trip. A window sent as a
    // repair waited behind the blocks before it at the receiver: no measure either.
    const auto now = m_options.now();
    if (m_acked + ahead == m_sent && named.copies == 1 && m_windowMeasurable)
        measured(now - named.sentAt);
    // A block that went out twice may be acknowledged twice: that second ACK is no news.
    m_repeatOwed = named.copies > 1;
    m_ackedOnce = named.copies == 1;
    // A repair answered with hardly a repeat of the hole, though many blocks went past it: the
    // receiver answers a gap once.
    if (m_repairing && !m_answersEveryGap && m_repeatsCounted <= 1 &&
        m_backlog >= 2 * kRepeatsOfAnEveryGapReceiver)
        m_answersGapOnce = true;
    for (uint16_t i = 0; i < ahead; ++i) {
        m_bytesAcked += m_unacked.front().payload.size();
        m_unacked.pop_front();
    }
    m_acked += ahead;
    m_sent = std::max(m_sent, m_acked);
    progressed();
    if (m_lastBlockRead && m_unacked.empty()) {
        m_state = SessionState::Succeeded;
        m_probeAt.reset();
        m_restAt.reset();
        return {};
    }
    // A whole window acknowledged goes on with the next; part of what was sent tells of a hole
    // where it ends (or of the receiver's timer): a repair from there.
    if (m_acked < m_highestSent) return repair();
    m_repairing = false;
    return sendWindow(m_windowSize);
}

Reaction PutSession::onRepeatedAck() {
    if (m_windowSize <= 1 || m_highestSent == m_acked) return {};
    // The receiver is still at work on blocks sent before the window in flight: the rest of
    // a window sent in two parts waits until it can have read the first part.
    if (m_restAt) m_restAt = m_options.now() + restWait();
    if (m_repeatOwed) {
        m_repeatOwed = false;  // the answer to the copy we sent
        return {};
    }
    if (m_repairing) return countRepeat();
    // The receiver can tell of a gap in this window only after this window reached it: an
    // earlier repeat is a copy of the ACK that started the window.
    const auto sinceWindow = m_options.now() - m_windowSentAt;
    if (const auto srtt = m_rtt.smoothed(); srtt && sinceWindow < *srtt / 2) return {};
    return repair();
}

// Sends the window again from the hole after the last block acknowledged. Until the repair is
// acknowledged, more ACKs of the same block are counted, not answered: a receiver that ACKs
// every block out of order answers each block sent past the hole, and a receiver that is slow
// to answer sends them long after the repair went out.
Reaction PutSession::repair() {
    ++m_repairs;
    ++m_resends;
    return resendFromHole(m_windowSize);
}

Reaction PutSession::resendFromHole(std::size_t firstPart) {
    // Each block sent past the hole, before the repair and in it, may bring one such ACK, and
    // so may a probe.
    const uint64_t pastHole = m_highestSent - m_acked - 1;
    m_repairing = true;
    m_repeatsCounted = 0;
    m_backlog = pastHole;
    Reaction r = sendWindow(firstPart);
    m_repeatsExpected = pastHole + m_windowBlocks + 1;
    return r;
}

// An ACK of the block before the hole while its repair is out: the receiver is still at work
// on the blocks sent before the repair. Its own wait starts again (as long as such ACKs can be
// explained by the blocks sent), so the repair is not sent twice while the receiver is busy
// with what came before it.
//
// Several such ACKs for one hole show a receiver that answers every block past a hole.
Reaction PutSession::countRepeat() {
    ++m_repeatsCounted;
    ++m_repeatsTotal;
    if (m_repeatsCounted >= kRepeatsOfAnEveryGapReceiver) m_answersEveryGap = true;
    // From a receiver that answers every block past a hole, more such ACKs than the blocks
    // sent past the hole before the repair (and a probe) can explain come from the repair's
    // own blocks: its first one, the hole, was lost again. Once per hole the repair goes again
    // at once, rather than when its wait runs out with the rest of the window sent meanwhile.
    // Not when copies of blocks before the hole may still be on their way (the block the
    // receiver acknowledged went out more than once, or a time-out sent a window again): each
    // of those brings such an ACK too.
    if (m_answersEveryGap && m_ackedOnce && m_retries == 0 && m_repeatsCounted > m_backlog + 1 &&
        m_repairedAgainAt != m_acked) {
        m_repairedAgainAt = m_acked;
        return repair();
    }
    if (m_repeatsCounted > m_repeatsExpected) return {};
    const auto now = m_options.now();
    m_timerStart = now;
    if (m_probeAt) m_probeAt = now + probeWait();
    return {};
}

Clock::duration PutSession::probeWait() const {
    return std::max<Clock::duration>(2 * m_rtt.smoothed().value_or(Clock::duration::zero()),
                                     kMinimumProbeWait);
}

void PutSession::measured(Clock::duration roundTrip) {
    m_rtt.sample(roundTrip);
    m_shortestRoundTrip = std::min(m_shortestRoundTrip.value_or(roundTrip), roundTrip);
}

// The wait between the two parts of a window: the receiver's answer to the first part, if it
// has one, comes within the shortest round trip seen when it is not busy. (The smoothed one
// also holds the times the receiver made a window wait while it answered, and a PC's late
// wake-ups.)
Clock::duration PutSession::restWait() const {
    const auto shortest = m_shortestRoundTrip.value_or(Clock::duration::zero());
    return shortest + std::max<Clock::duration>(shortest / 4, kMinimumRestMargin);
}

// Sends the next window from the block after the last one acknowledged: whole, or its first
// `firstPart` blocks and the rest a round trip later (when a round trip is known to wait for).
Reaction PutSession::sendWindow(std::size_t firstPart) {
    if (!readUpTo(m_windowSize))
        return fail(Failure::LocalRead, makeError(kNotDefined, "Local read error"));
    Reaction r;
    const auto now = m_options.now();
    m_windowBlocks = std::min(m_windowSize, m_unacked.size());
    std::size_t count = m_windowBlocks;
    m_restAt.reset();
    if (firstPart < count && m_rtt.smoothed()) {
        count = firstPart;
        m_restAt = now + restWait();
        ++m_splitWindows;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto block = static_cast<uint16_t>(m_acked + 1 + i);  // wraps from 65535 to 0
        Block& b = m_unacked[i];
        r.send.push_back({makeData(block, b.payload), peer()});
        b.sentAt = now;
        ++b.copies;
    }
    m_sent = m_acked + count;
    m_highestSent = std::max(m_highestSent, m_sent);
    m_windowSentAt = now;
    m_windowMeasurable = !m_repairing;
    r.restartTimer = true;
    r = timerStarted(std::move(r));
    if (!m_restAt) scheduleProbe(count);
    return r;
}

// The rest of a window sent in two parts: no answer to its first part came.
Reaction PutSession::sendRest() {
    m_restAt.reset();
    Reaction r;
    const auto now = m_options.now();
    const uint64_t end = m_acked + m_windowBlocks;
    for (uint64_t n = m_sent + 1; n <= end; ++n) {
        Block& b = m_unacked[static_cast<std::size_t>(n - m_acked - 1)];
        r.send.push_back({makeData(static_cast<uint16_t>(n), b.payload), peer()});  // wraps
        b.sentAt = now;
        ++b.copies;
    }
    m_sent = end;
    m_highestSent = std::max(m_highestSent, m_sent);
    r.restartTimer = true;
    r = timerStarted(std::move(r));
    scheduleProbe(m_windowBlocks);
    return r;
}

// A tail-loss probe, when a window has more than one block in flight and the round trip is
// known; later than the time-out it would be no use.
void PutSession::scheduleProbe(std::size_t inFlight) {
    if (inFlight <= 1 || !m_rtt.smoothed()) return;
    const auto wait = probeWait();
    if (wait < m_rtt.timeout()) m_probeAt = m_options.now() + wait;
}

// The last block in flight once more: the receiver either lacked it (and now acknowledges the
// window) or has it and repeats the ACK that was lost. Not a time-out: no back-off, no count.
Reaction PutSession::probe() {
    m_probeAt.reset();
    if (m_sent == m_acked) return {};
    Block& last = m_unacked[m_sent - m_acked - 1];
    last.sentAt = m_options.now();
    ++last.copies;
    ++m_probes;
    ++m_resends;
    return {{{makeData(static_cast<uint16_t>(m_sent), last.payload), peer()}}, {}, false};
}

// Reads blocks ahead until the window is full or the short block that ends the file is in.
bool PutSession::readUpTo(std::size_t blocks) {
    while (!m_lastBlockRead && m_unacked.size() < blocks) {
        Block block;
        Bytes& chunk = block.payload;
        chunk.resize(m_blockSize);
        try {
            m_source.read(reinterpret_cast<char*>(chunk.data()),
                          static_cast<std::streamsize>(chunk.size()));
        } catch (const std::ios_base::failure&) {
            return false;
        }
        if (m_source.bad()) return false;
        chunk.resize(static_cast<std::size_t>(m_source.gcount()));
        m_lastBlockRead = chunk.size() < m_blockSize;
        m_unacked.push_back(std::move(block));
    }
    return true;
}

std::optional<Clock::time_point> PutSession::deadline() const {
    if (m_state != SessionState::Running) return std::nullopt;
    auto at = timeoutAt();
    if (m_probeAt) at = std::min(at, *m_probeAt);
    if (m_restAt) at = std::min(at, *m_restAt);
    return at;
}

Reaction PutSession::onTimer() {
    if (m_state != SessionState::Running) return {};
    const auto now = m_options.now();
    if (m_restAt && now >= *m_restAt && now < timeoutAt()) return sendRest();
    if (m_probeAt && now >= *m_probeAt && now < timeoutAt()) return probe();
    if (now >= timeoutAt()) return onTimeout();
    return {};
}

Reaction PutSession::onTimeout() {
    if (m_state != SessionState::Running) return {};
    // Giving up takes both: the resends, and the silence fixed waits would have taken.
    const auto silence = m_options.now() - m_lastProgress;
    if (m_retries >= m_options.maxRetries &&
        silence >= (m_options.maxRetries + 1) * m_rtt.limits().initial)
        return fail(m_tid ? Failure::Stalled : Failure::NoAnswer);
    ++m_retries;
    ++m_resends;
    ++m_timeouts;
    m_rtt.backOff();
    // A window goes again from the hole, and the ACKs the blocks before it bring are counted
    // as for a repair. The receiver may hold all of it but its end (the last block and its
    // probe lost): to a receiver that answers every block out of order, each of those would
    // cost an answer, so (unless it showed that it answers a gap once) it gets the first block
    // alone, which it answers with where it is, and the rest a round trip later if no answer
    // came.
    if (!m_requesting && m_windowSize > 1 && m_highestSent > m_acked)
        return resendFromHole(m_answersGapOnce ? m_windowSize : 1);
    if (m_requesting) return sendRequest();
    return sendWindow(m_windowSize);
}

Reaction PutSession::fallBack(std::optional<Datagram> tellServer) {
    Reaction r;
    if (tellServer) r.send.push_back(std::move(*tellServer));
    m_fellBack = true;
    m_offering = false;
    m_tid.reset();
    progressed();
    m_request = makeWriteRequest(m_remoteName);
    m_requestSentAt = m_options.now();
    m_requestCopies = 1;
    r.sendFromNewPort.push_back({m_request, m_server});
    r.restartTimer = true;
    return timerStarted(std::move(r));
}

Reaction PutSession::fail(Failure why, std::optional<Bytes> tellServer) {
    m_state = SessionState::Failed;
    m_failure = why;
    m_requesting = false;
    m_request.clear();
    m_unacked.clear();
    m_probeAt.reset();
    m_restAt.reset();
    if (tellServer && m_tid) return {{{std::move(*tellServer), *m_tid}}, {}, false};
    return {};
}

}  // namespace zu::tftp
