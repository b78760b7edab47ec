#pragma once

#include <array>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Frame.h"
#include "protocol/FrameDecoder.h"
#include "protocol/Liveness.h"
#include "protocol/Payloads.h"
#include "protocol/WriteQueue.h"
#include "zucomm/LinkContext.h"
#include "zucomm/Peer.h"
#include "zucomm/WaitingRoom.h"

namespace zu::comm {

// One terminal's TCP connection: hello, slot claim, frames in both directions, heartbeats
// and the deadlines that drop a dead or misbehaving peer. Lives on the I/O thread; kept
// alive by the handlers that hold it (shared_from_this). The Peer calls may come from any
// thread and only post work to the I/O thread. While it holds no slot it holds a place in
// the link's waiting room, which may evict it to make room for a newcomer.
class Connection final : public Peer,
                         public WaitingRoom::Occupant,
                         public std::enable_shared_from_this<Connection> {
public:
    // Bytes queued for a peer that does not read; past this the peer is dropped.
    static constexpr std::size_t kMaxQueuedOutput = proto::WriteQueue::kDefaultBound;
    // How long a closing connection waits for the peer to close its side.
    static constexpr std::chrono::milliseconds kLinger{1000};

    // The server has made a place for it in the waiting room; it takes the place at once.
    Connection(asio::ip::tcp::socket socket, LinkContext& context, std::string peerIp,
               uint32_t address);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void start();

    void send(std::vector<uint8_t> frames) override;
    void closeAfterFlush() override;
    void drop() override;

    void evict() override { closeNow(); }

private:
    enum class State {
        AwaitingHello,  // accepted, no hello yet
        Active,         // holds a slot
        Flushing,       // sending what is queued, then closing
        Lingering,      // our side is shut; waiting for the peer's close
        Closed,
    };
    using Clock = std::chrono::steady_clock;

    void doRead();
    void onRead(const std::error_code& ec, std::size_t n);
    // False when the connection stops taking frames.
    bool handleFrame(const proto::Frame& frame);
    void handleHello(const proto::Frame& frame);
    void refuse(proto::RefuseReason reason);

    void queue(std::vector<uint8_t> frames);
    void doWrite();
    void onWrite(const std::error_code& ec);

    void beginFlush();
    void beginLinger();
    void closeNow();
    void enterRoomToClose();
    void moveInRoom(WaitingRoom::Stage stage);
    void leaveRoom();
    // Runs a handler's work; what it throws closes this connection, and only this one.
    template <class Work>
    void guarded(Work&& work) noexcept;

    void armTimer();
    void onTimer(const std::error_code& ec);
    Clock::time_point nextDeadline() const;

    asio::ip::tcp::socket m_socket;
    asio::steady_timer m_timer;
    LinkContext& m_context;
    const std::string m_peerIp;
    const uint32_t m_address;
    const uint64_t m_owner;

    State m_state = State::AwaitingHello;
    std::optional<WaitingRoom::Place> m_place;  // while it holds no slot
    bool m_holdsSlot = false;
    uint8_t m_slot = 0;

    proto::FrameDecoder m_decoder;
    std::array<uint8_t, 4096> m_readBuffer{};
    proto::WriteQueue m_writeQueue{kMaxQueuedOutput};

    proto::Liveness m_liveness;
    Clock::time_point m_acceptedAt;
    Clock::time_point m_closingSince;
};

}  // namespace zu::comm
