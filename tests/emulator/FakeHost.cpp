/*
 * Runs a small TCP server on its own thread that records what each connection sends and answers
 * HELLO as the test has chosen. Accepting and reading are loops of asynchronous calls, each
 * handler starting the next, and they end when a socket or the acceptor is closed. Sends and
 * closes from a test are posted to the same thread, so they reach a socket one after another in
 * the order they were made. The mutex guards the peer list, the recorded data and the chosen
 * answer, which both threads use.
 */
#include "FakeHost.h"

#include <stdexcept>

#include "protocol/FrameDecoder.h"
#include "protocol/Payloads.h"

namespace zu::emu::test {

// Held by shared pointers in the list and in pending handlers, so the buffer and socket outlive
// any operation still using them. The socket's reads and writes and the decoder stay on the I/O
// thread and need no lock.
struct FakeHost::Peer {
    explicit Peer(asio::io_context& io) : socket(io) {}
    asio::ip::tcp::socket socket;
    std::array<uint8_t, 2048> buffer{};
    proto::FrameDecoder decoder;
    // Guarded by the host's mutex.
    std::vector<uint8_t> bytes;
    std::vector<proto::Frame> frames;
    bool ended = false;
};

FakeHost::FakeHost()
    : m_acceptor(m_io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    // Port 0 lets the system choose, so the real port has to be read back before anyone can
    // connect.
    m_port = m_acceptor.local_endpoint().port();
    // Must come before the thread starts: run() returns at once when there is no pending work.
    accept();
    m_thread = std::thread([this] { m_io.run(); });
}

FakeHost::~FakeHost() {
    // Posted because sockets must not be used from two threads at once. Closing them ends the
    // pending accept and reads with an error, their handlers start nothing new, run() is left
    // without work and the join below can return.
    asio::post(m_io, [this] {
        std::error_code ignored;
        m_acceptor.close(ignored);
        std::lock_guard lock(m_mutex);
        for (auto& p : m_peers) p->socket.close(ignored);
    });
    m_thread.join();
}

// The answer is looked up when a HELLO arrives, so set it before the terminal connects; a HELLO
// already answered is not affected.
void FakeHost::welcomeWith(int slot) {
    std::lock_guard lock(m_mutex);
    m_answer = Answer::Welcome;
    m_answerValue = slot;
}

void FakeHost::refuseWith(int reason) {
    std::lock_guard lock(m_mutex);
    m_answer = Answer::Refuse;
    m_answerValue = reason;
}

void FakeHost::stayQuiet() {
    std::lock_guard lock(m_mutex);
    m_answer = Answer::Quiet;
}

void FakeHost::accept() {
    auto peer = std::make_shared<Peer>(m_io);
    m_acceptor.async_accept(peer->socket, [this, peer](const std::error_code& error) {
        if (error) return;
        {
            std::lock_guard lock(m_mutex);
            // The place in this list is the connection number used by the other members. Peers are
            // never removed, so a number stays valid after its connection has ended.
            m_peers.push_back(peer);
        }
        read(peer);
        accept();
    });
}

void FakeHost::read(const std::shared_ptr<Peer>& peer) {
    peer->socket.async_read_some(asio::buffer(peer->buffer), [this, peer](
                                                                 const std::error_code& error,
                                                                 size_t n) {
        if (error) {
            std::lock_guard lock(m_mutex);
            // Also reached after this host closes the connection itself, since the pending read
            // then fails too.
            peer->ended = true;
            return;
        }
        peer->decoder.feed(std::span<const uint8_t>(peer->buffer.data(), n));
        std::vector<uint8_t> answer;
        bool closeAfter = false;
        {
            // The lock covers recording only. Answers are collected and written after it is
            // released, so a slow write does not block a test that is reading results.
            std::lock_guard lock(m_mutex);
            peer->bytes.insert(peer->bytes.end(), peer->buffer.begin(), peer->buffer.begin() + n);
            proto::Frame frame;
            proto::FrameDecoder::Result result;
            // One read may hold several frames or only part of one; the decoder keeps an
            // incomplete frame for the next read.
            while ((result = peer->decoder.next(frame)) == proto::FrameDecoder::Result::Complete) {
                peer->frames.push_back(frame);
                if (frame.type != proto::FrameType::Hello) continue;
                if (m_answer == Answer::Welcome) {
                    const auto p = proto::welcomePayload({1, uint8_t(m_answerValue)});
                    proto::appendFrame(answer, proto::FrameType::Welcome, p);
                } else if (m_answer == Answer::Refuse) {
                    const auto p = proto::refusePayload(proto::RefuseReason(m_answerValue));
                    proto::appendFrame(answer, proto::FrameType::Refuse, p);
                    closeAfter = true;
                }
            }
            if (result == proto::FrameDecoder::Result::Error) peer->ended = true;
        }
        // Small writes on the I/O thread, in order with later sends and closes.
        std::error_code ignored;
        if (!answer.empty()) asio::write(peer->socket, asio::buffer(answer), ignored);
        if (closeAfter) {
            peer->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            peer->socket.close(ignored);
        }
        // After a refusal the socket is closed, so this read fails and its handler marks the peer
        // as ended.
        read(peer);
    });
}

// Takes the mutex itself, and the mutex is not recursive, so callers must lock only after this
// returns. A bad number throws on the calling thread.
std::shared_ptr<FakeHost::Peer> FakeHost::peer(int connection) const {
    std::lock_guard lock(m_mutex);
    if (connection < 0 || connection >= static_cast<int>(m_peers.size()))
        throw std::out_of_range("no connection " + std::to_string(connection));
    return m_peers[connection];
}

int FakeHost::connections() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_peers.size());
}

std::vector<uint8_t> FakeHost::bytes(int connection) const {
    auto p = peer(connection);
    std::lock_guard lock(m_mutex);
    return p->bytes;
}

std::vector<proto::Frame> FakeHost::frames(int connection) const {
    auto p = peer(connection);
    std::lock_guard lock(m_mutex);
    return p->frames;
}

int FakeHost::count(int connection, proto::FrameType type) const {
    int n = 0;
    // Works on a copy of the frames, so the lock is not held while counting.
    for (const auto& f : frames(connection)) n += f.type == type;
    return n;
}

bool FakeHost::ended(int connection) const {
    auto p = peer(connection);
    std::lock_guard lock(m_mutex);
    return p->ended;
}

void FakeHost::send(int connection, std::vector<uint8_t> bytes) {
    auto p = peer(connection);
    // The lambda owns the bytes, so the caller's buffer need not live until the write happens.
    asio::post(m_io, [p, data = std::move(bytes)] {
        std::error_code ignored;
        asio::write(p->socket, asio::buffer(data), ignored);
    });
}

void FakeHost::send(int connection, proto::FrameType type, std::vector<uint8_t> payload) {
    send(connection, proto::encodeFrame(type, payload));
}

void FakeHost::close(int connection) {
    auto p = peer(connection);
    // Posted after earlier sends, which are then written.
    asio::post(m_io, [p] {
        std::error_code ignored;
        p->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        p->socket.close(ignored);
    });
}

}  // namespace zu::emu::test
