#include "zucomm/Connection.h"

#include <algorithm>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>

#include "protocol/FrameLoop.h"
#include "zucomm/FaultPoint.h"

namespace zu::comm {

using proto::FrameType;

Connection::Connection(asio::ip::tcp::socket socket, LinkContext& context, std::string peerIp,
                       uint32_t address)
    : m_socket(std::move(socket)),
      m_timer(context.io),
      m_context(context),
      m_peerIp(std::move(peerIp)),
      m_address(address),
      m_owner(context.nextOwner++),
      m_liveness(context.settings.heartbeat) {
    m_place = m_context.room.enter(*this, m_address, WaitingRoom::Stage::AwaitingHello);
    m_acceptedAt = Clock::now();
    m_liveness.start(m_acceptedAt);
}

// Destroyed with the I/O context when the link closes, or once its last handler has run.
Connection::~Connection() { leaveRoom(); }

template <class Work>
void Connection::guarded(Work&& work) noexcept {
    try {
        work();
    } catch (...) {
        try {
            closeNow();
        } catch (...) {
            // Nothing more to undo here; the I/O loop goes on with the other connections.
        }
    }
}

void Connection::start() {
    armTimer();
    doRead();
}

// --- Peer: any thread -------------------------------------------------------------------

void Connection::send(std::vector<uint8_t> frames) {
    reachFaultPoint(FaultPoint::PostToIo);  // posting allocates
    asio::post(m_context.io, [self = shared_from_this(), frames = std::move(frames)]() mutable {
        self->guarded([&] { self->queue(std::move(frames)); });
    });
}

void Connection::closeAfterFlush() {
    reachFaultPoint(FaultPoint::PostToIo);
    asio::post(m_context.io, [self = shared_from_this()] {
        self->guarded([&] {
            // The slot is already free: the frames from here on belong to nobody.
            self->m_holdsSlot = false;
            self->beginFlush();
        });
    });
}

void Connection::drop() {
    asio::post(m_context.io,
               [self = shared_from_this()] { self->guarded([&] { self->closeNow(); }); });
}

// --- Reading ----------------------------------------------------------------------------

void Connection::doRead() {
    m_socket.async_read_some(asio::buffer(m_readBuffer),
                             [self = shared_from_this()](const std::error_code& ec, std::size_t n) {
                                 self->guarded([&] { self->onRead(ec, n); });
                             });
}

void Connection::onRead(const std::error_code& ec, std::size_t n) {
    if (m_state == State::Closed) return;
    if (ec) {
        closeNow();  // peer closed or reset; a partial frame dies with it
        return;
    }
    m_liveness.received(Clock::now());
    if (m_state == State::Flushing || m_state == State::Lingering) {
        doRead();  // closing: what the peer still says is discarded
        return;
    }
    const auto run =
        proto::readFrames(m_decoder, std::span<const uint8_t>(m_readBuffer.data(), n),
                          [this](const proto::Frame& frame) { return handleFrame(frame); });
    if (run == proto::FrameRun::BadFraming) {
        closeNow();
        return;
    }
    if (m_state != State::Closed) doRead();
}

bool Connection::handleFrame(const proto::Frame& frame) {
    reachFaultPoint(FaultPoint::HandleFrame);  // as when a handler meets what it cannot handle
    if (proto::validateFrame(frame, proto::Direction::TerminalToHost) != proto::FrameCheck::Ok) {
        closeNow();
        return false;
    }
    if (m_state == State::AwaitingHello) {
        if (frame.type != FrameType::Hello) {
            closeNow();
            return false;
        }
        handleHello(frame);
        return m_state == State::Active;
    }
    if (m_state != State::Active) return false;

    SlotTable::Push pushed = SlotTable::Push::Ok;
    switch (frame.type) {
        case FrameType::Heartbeat:
            break;
        case FrameType::Keys:
            pushed = m_context.table.pushKeys(m_slot, m_owner, frame.payload);
            break;
        case FrameType::Data:
            pushed = m_context.table.pushData(m_slot, m_owner, frame.payload);
            break;
        default:  // a second HELLO
            closeNow();
            return false;
    }
    if (pushed == SlotTable::Push::Overflow) {
        closeNow();  // a peer that floods past its queue bound is dropped
        return false;
    }
    return true;
}

void Connection::handleHello(const proto::Frame& frame) {
    // Reasons in a fixed order, the first that applies wins. The version comes before the
    // display and keyboard codes: a later version may define codes this one does not know.
    const auto hello = proto::parseHello(frame.payload);
    if (!hello) {
        refuse(proto::RefuseReason::BadHello);
        return;
    }
    if (hello->version != proto::kVersion) {
        refuse(proto::RefuseReason::VersionNotSupported);
        return;
    }
    if (!proto::hasKnownTypes(*hello)) {
        refuse(proto::RefuseReason::BadHello);
        return;
    }
    auto claim = m_context.table.claim(m_owner, hello->terminal, hello->display, hello->keyboard,
                                       m_peerIp, shared_from_this());
    switch (claim.outcome) {
        case SlotTable::Outcome::Welcome:
            if (claim.replaced) claim.replaced->drop();
            leaveRoom();
            m_state = State::Active;
            m_holdsSlot = true;
            m_slot = claim.slot;
            queue(proto::encodeFrame(FrameType::Welcome,
                                     proto::welcomePayload({proto::kVersion, claim.slot})));
            armTimer();
            break;
        case SlotTable::Outcome::NumberHeldElsewhere:
            refuse(proto::RefuseReason::NumberHeldElsewhere);
            break;
        case SlotTable::Outcome::NoFreeSlot:
            refuse(proto::RefuseReason::NoFreeSlot);
            break;
        case SlotTable::Outcome::Closed:
            closeNow();
            break;
    }
}

void Connection::refuse(proto::RefuseReason reason) {
    queue(proto::encodeFrame(FrameType::Refuse, proto::refusePayload(reason)));
    beginFlush();
}

// --- Writing ----------------------------------------------------------------------------

void Connection::queue(std::vector<uint8_t> frames) {
    if (m_state == State::Closed || m_state == State::Lingering) return;
    switch (m_writeQueue.push(std::move(frames))) {
        case proto::WriteQueue::Push::Ignored:
            return;
        case proto::WriteQueue::Push::Overflow:
            closeNow();  // the peer stopped reading
            return;
        case proto::WriteQueue::Push::StartWrite:
            m_liveness.sent(Clock::now());
            doWrite();
            return;
        case proto::WriteQueue::Push::Queued:
            m_liveness.sent(Clock::now());
            return;
    }
}

void Connection::doWrite() {
    asio::async_write(m_socket, asio::buffer(m_writeQueue.front()),
                      [self = shared_from_this()](const std::error_code& ec, std::size_t) {
                          self->guarded([&] { self->onWrite(ec); });
                      });
}

void Connection::onWrite(const std::error_code& ec) {
    if (m_state == State::Closed) return;
    if (ec) {
        closeNow();
        return;
    }
    if (m_writeQueue.written())
        doWrite();
    else if (m_state == State::Flushing)
        beginLinger();
}

// --- Closing ----------------------------------------------------------------------------

void Connection::beginFlush() {
    if (m_state == State::Closed || m_state == State::Flushing || m_state == State::Lingering)
        return;
    if (m_place)
        moveInRoom(WaitingRoom::Stage::Flushing);
    else
        enterRoomToClose();
    m_state = State::Flushing;
    m_closingSince = Clock::now();
    if (m_writeQueue.empty())
        beginLinger();
    else
        armTimer();
}

void Connection::beginLinger() {
    // Shutting our side sends FIN after the last frame; closing only once the peer has read
    // it and closed too avoids a reset that could destroy the frames in flight.
    std::error_code ignored;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    m_state = State::Lingering;
    moveInRoom(WaitingRoom::Stage::Lingering);
    m_closingSince = Clock::now();
    armTimer();
}

void Connection::closeNow() {
    if (m_state == State::Closed) return;
    m_state = State::Closed;
    leaveRoom();
    if (m_holdsSlot) {
        m_context.table.release(m_slot, m_owner);
        m_holdsSlot = false;
    }
    std::error_code ignored;
    m_timer.cancel();
    m_socket.close(ignored);
    m_writeQueue.clear();
}

void Connection::enterRoomToClose() {
    // A connection let go of its slot closes in the waiting room too. It is already open, so
    // it is never turned away; when no place can be made it is one over, for its deadline.
    const auto admission = m_context.room.admit(m_address);
    if (admission.verdict == WaitingRoom::Verdict::EvictFirst) admission.evictee->evict();
    m_place = m_context.room.enter(*this, m_address, WaitingRoom::Stage::Flushing);
}

void Connection::moveInRoom(WaitingRoom::Stage stage) {
    if (m_place) m_context.room.move(*m_place, stage);
}

void Connection::leaveRoom() {
    if (m_place) {
        m_context.room.leave(*m_place);
        m_place.reset();
    }
}

// --- Deadlines --------------------------------------------------------------------------

Connection::Clock::time_point Connection::nextDeadline() const {
    const auto& s = m_context.settings;
    switch (m_state) {
        case State::AwaitingHello:
            return m_acceptedAt + s.hello;
        case State::Active:
            return m_liveness.nextCheck();
        case State::Flushing:
            return m_closingSince + s.idle();
        case State::Lingering:
            return m_closingSince + kLinger;
        case State::Closed:
            break;
    }
    return Clock::time_point::max();
}

void Connection::armTimer() {
    if (m_state == State::Closed) return;
    m_timer.expires_at(nextDeadline());
    m_timer.async_wait([self = shared_from_this()](const std::error_code& ec) {
        self->guarded([&] { self->onTimer(ec); });
    });
}

void Connection::onTimer(const std::error_code& ec) {
    if (ec == asio::error::operation_aborted || m_state == State::Closed) return;
    const auto now = Clock::now();
    const auto& s = m_context.settings;
    switch (m_state) {
        case State::AwaitingHello:
            if (now >= m_acceptedAt + s.hello) {
                closeNow();  // no hello in time, however slowly bytes trickle in
                return;
            }
            break;
        case State::Active:
            if (m_liveness.peerSilent(now)) {
                closeNow();
                return;
            }
            if (m_liveness.heartbeatDue(now)) queue(proto::encodeFrame(FrameType::Heartbeat));
            break;
        case State::Flushing:
            if (now >= m_closingSince + s.idle()) {
                closeNow();
                return;
            }
            break;
        case State::Lingering:
            if (now >= m_closingSince + kLinger) {
                closeNow();
                return;
            }
            break;
        case State::Closed:
            return;
    }
    armTimer();
}

}  // namespace zu::comm
