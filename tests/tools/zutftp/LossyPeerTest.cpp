// zutftp's client over real UDP against a small scripted server on 127.0.0.1 that loses,
// duplicates and strays packets on purpose.

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/TempDir.h"
#include "tools/zutftp/PutClient.h"

namespace zu::tftp {
namespace {

using udp = asio::ip::udp;
using namespace std::chrono_literals;

// One write transfer served from a port of its own, as a real server does, with hooks that
// decide per DATA packet what to do.
class LossyPeer {
public:
    enum class Act { Ack, Ignore, AckTwice };
    std::function<Act(uint16_t block, int seenBefore)> onData = [](uint16_t, int) {
        return Act::Ack;
    };
    // Runs once after the given block is acknowledged, with the client's endpoint.
    std::function<void(uint16_t block, const udp::endpoint& client)> afterAck;

    LossyPeer()
        : m_listen(m_io, udp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
          m_transfer(m_io, udp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {}

    uint16_t port() const { return m_listen.local_endpoint().port(); }

    void start() {
        m_thread = std::thread([this] { serve(); });
    }
    void join() {
        if (m_thread.joinable()) m_thread.join();
    }

    std::string received;
    std::string remoteName;
    std::map<uint16_t, int> dataCount;  // DATA packets seen per block number
    int strayDatagrams = 0;

    // Waits up to the time-out for a datagram on the given socket.
    static std::optional<Bytes> receive(asio::io_context& io, udp::socket& s, udp::endpoint& from,
                                        std::chrono::milliseconds timeout) {
        std::array<uint8_t, 2048> buf{};
        std::optional<Bytes> got;
        s.async_receive_from(asio::buffer(buf), from, [&](std::error_code ec, std::size_t n) {
            if (!ec) got = Bytes(buf.begin(), buf.begin() + static_cast<long>(n));
        });
        io.restart();
        io.run_for(timeout);
        if (!io.stopped()) {
            s.cancel();
            io.run();
        }
        return got;
    }

private:
    void serve() {
        udp::endpoint client;
        auto wrq = receive(m_io, m_listen, client, 5s);
        if (!wrq) return;
        const std::string text(wrq->begin() + 2, wrq->end());
        remoteName = text.substr(0, text.find('\0'));
        m_transfer.send_to(asio::buffer(makeAck(0)), client);

        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            udp::endpoint from;
            auto d = receive(m_io, m_transfer, from, 2s);
            if (!d) continue;
            const auto p = parsePacket(*d);
            if (!p || p->opcode != Opcode::Data || from != client) {
                ++strayDatagrams;
                continue;
            }
            const int seen = dataCount[p->block]++;
            const Act act = onData(p->block, seen);
            if (act == Act::Ignore) continue;
            const bool fresh = m_stored.insert(p->block).second;
            if (fresh) received.append(p->payload.begin(), p->payload.end());
            m_transfer.send_to(asio::buffer(makeAck(p->block)), client);
            if (act == Act::AckTwice) m_transfer.send_to(asio::buffer(makeAck(p->block)), client);
            if (afterAck && fresh) afterAck(p->block, client);
            if (p->payload.size() < 512) {
                // Linger briefly: a client that misbehaves shows up as extra DATA.
                auto extra = receive(m_io, m_transfer, from, 300ms);
                if (extra) ++strayDatagrams;
                return;
            }
        }
    }

    asio::io_context m_io;
    udp::socket m_listen;
    udp::socket m_transfer;
    std::thread m_thread;
    std::set<uint16_t> m_stored;
};

std::string content(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return s;
}

class LossyPeerTest : public ::testing::Test {
protected:
    PutResult put(LossyPeer& peer, const std::string& data, std::chrono::milliseconds timeout) {
        m_file = m_dir.path() / "fw image.bin";
        std::ofstream(m_file, std::ios::binary) << data;
        ClientOptions options;
        options.port = peer.port();
        options.timeout = timeout;
        std::ostringstream progress;
        peer.start();
        PutResult r = putFile("127.0.0.1", m_file.string(), options, progress);
        peer.join();
        return r;
    }

    test::TempDir m_dir;
    std::filesystem::path m_file;
};

TEST_F(LossyPeerTest, LostDataBlockIsSentAgainAfterTheTimeOut) {
    LossyPeer peer;
    peer.onData = [](uint16_t block, int seen) {
        return block == 2 && seen == 0 ? LossyPeer::Act::Ignore : LossyPeer::Act::Ack;
    };
    const std::string data = content(3000);
    const PutResult r = put(peer, data, 300ms);
    EXPECT_EQ(r.kind, PutResult::Kind::Sent);
    EXPECT_EQ(r.bytes, data.size());
    EXPECT_TRUE(peer.received == data) << "received " << peer.received.size() << " bytes";
    EXPECT_EQ(peer.remoteName, "fw image.bin");
    EXPECT_EQ(peer.dataCount[2], 2);
}

TEST_F(LossyPeerTest, DuplicatedAcksDoNotDuplicateData) {
    LossyPeer peer;
    peer.onData = [](uint16_t, int) { return LossyPeer::Act::AckTwice; };
    const std::string data = content(20 * 512 + 100);
    // A long time-out: every extra DATA packet here could only come from a duplicate ACK.
    const PutResult r = put(peer, data, 3000ms);
    EXPECT_EQ(r.kind, PutResult::Kind::Sent);
    EXPECT_TRUE(peer.received == data) << "received " << peer.received.size() << " bytes";
    ASSERT_EQ(peer.dataCount.size(), 21u);
    for (const auto& [block, count] : peer.dataCount) EXPECT_EQ(count, 1) << "block " << block;
    EXPECT_EQ(peer.strayDatagrams, 0);
}

TEST_F(LossyPeerTest, PacketFromForeignPortIsAnsweredWithErrorAndIgnored) {
    LossyPeer peer;
    asio::io_context io;
    udp::socket stranger(io, udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    std::optional<Packet> answer;
    Bytes answerBytes;
    peer.afterAck = [&](uint16_t block, const udp::endpoint& client) {
        if (block != 3) return;
        // An ACK for the next block from the wrong port must not move the transfer on, and an
        // ERROR from it must not end it.
        stranger.send_to(asio::buffer(makeAck(4)), client);
        udp::endpoint from;
        if (auto got = LossyPeer::receive(io, stranger, from, 3s)) {
            answerBytes = *got;
            answer = parsePacket(answerBytes);
        }
        stranger.send_to(asio::buffer(makeError(0, "bogus")), client);
    };
    const std::string data = content(10 * 512 + 1);
    const PutResult r = put(peer, data, 3000ms);
    EXPECT_EQ(r.kind, PutResult::Kind::Sent);
    EXPECT_TRUE(peer.received == data) << "received " << peer.received.size() << " bytes";
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->opcode, Opcode::Error);
    EXPECT_EQ(answer->errorCode, kUnknownTransferId);
    for (const auto& [block, count] : peer.dataCount) EXPECT_EQ(count, 1) << "block " << block;
}

TEST_F(LossyPeerTest, SilentServerEndsWithNoAnswerWithinTheBound) {
    // Nobody answers on this port; the default bounds apply (1 s, 5 resends).
    asio::io_context io;
    udp::socket silent(io, udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    m_file = m_dir.path() / "fw.bin";
    std::ofstream(m_file, std::ios::binary) << "abc";
    ClientOptions options;
    options.port = silent.local_endpoint().port();
    std::ostringstream progress;
    const auto started = std::chrono::steady_clock::now();
    const PutResult r = putFile("127.0.0.1", m_file.string(), options, progress);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.kind, PutResult::Kind::Transfer);
    EXPECT_EQ(r.failure, Failure::NoAnswer);
    EXPECT_EQ(outcomeLine(r, "127.0.0.1", m_file.string()),
              "Erro: sem resposta do servidor 127.0.0.1 (tempo esgotado)");
    // The bound is part of the tool's contract with the firmware tab (it reads the result 22 s
    // after the start), not a speed goal.
    EXPECT_LT(took, 20s);
}

}  // namespace
}  // namespace zu::tftp
