#pragma once

// A standard header first, so Asio's configuration sees the library's features and
// every file picks the same allocator.
#include <asio.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/Frame.h"

namespace zu::emu::test {

// A host for the emulator to talk to: listens on 127.0.0.1 at a port the system assigns,
// records every frame each connection sends, answers HELLO as told, and lets a test send
// bytes or close a connection. Runs its own I/O thread; every member is thread-safe.
class FakeHost {
public:
    FakeHost();
    ~FakeHost();

    uint16_t port() const { return m_port; }

    // How HELLO is answered: WELCOME with this slot, REFUSE with a reason (then close),
    // or nothing.
    void welcomeWith(int slot);
    void refuseWith(int reason);
    void stayQuiet();

    int connections() const;
    std::vector<uint8_t> bytes(int connection) const;
    std::vector<proto::Frame> frames(int connection) const;
    int count(int connection, proto::FrameType type) const;
    // True once the terminal closed the connection (or sent something undecodable).
    bool ended(int connection) const;

    void send(int connection, std::vector<uint8_t> bytes);
    void send(int connection, proto::FrameType type, std::vector<uint8_t> payload = {});
    // Closes after what was sent before has gone out.
    void close(int connection);

private:
    struct Peer;
    void accept();
    void read(const std::shared_ptr<Peer>& peer);
    std::shared_ptr<Peer> peer(int connection) const;

    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor;
    uint16_t m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Peer>> m_peers;
    enum class Answer { Welcome, Refuse, Quiet } m_answer = Answer::Welcome;
    int m_answerValue = 0;
    std::thread m_thread;
};

}  // namespace zu::emu::test
