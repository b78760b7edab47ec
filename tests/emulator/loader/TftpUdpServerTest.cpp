// The firmware-loading server on a real UDP port of 127.0.0.1, against scripted clients
// that write every datagram by hand.
#include <gtest/gtest.h>
#include <zlib.h>

#include <asio.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "emulator/loader/FirmwareStore.h"
#include "emulator/loader/TftpUdpServer.h"
#include "tests/emulator/TftpRawClient.h"
#include "tests/emulator/TftpTestPackets.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace zu::emu::tftp {
namespace {

using namespace test;
using test::RawClient;
using namespace std::chrono_literals;
using asio::ip::udp;

constexpr uint16_t kAck = 4, kError = 5, kOack = 6;

class UdpServer : public testing::Test {
protected:
    void start(ServerSettings settings = {}) {
        settings.store = [this](Bytes image) { return store->keep(std::move(image)); };
        server.emplace("127.0.0.1", 0, std::move(settings));
        listen = udp::endpoint(asio::ip::address_v4::loopback(), server->port());
    }

    // The server's state once it has left Receiving, waited for within a bound.
    TransferStatus settled() {
        return zu::test::waitForValue([this] { return server->status(); },
                                      [](const TransferStatus& s) {
                                          return s.phase == TransferStatus::Phase::Done ||
                                                 s.phase == TransferStatus::Phase::Failed;
                                      });
    }

    // Sends the request and returns the answer, which comes from the transfer's own port.
    RawClient::Received ask(RawClient& client, const OptionList& options = {}) {
        client.sendTo(listen, wrq(options));
        auto answer = client.receive();
        EXPECT_TRUE(answer);
        if (!answer) return {};
        EXPECT_NE(answer->from.port(), listen.port()) << "a transfer gets a port of its own";
        return *answer;
    }

    // Sends `file` in windows, checking each acknowledgement; a window whose ACK does not come
    // is sent again (loopback may drop a datagram when the machine is busy).
    void sendAll(RawClient& client, const udp::endpoint& to, const Bytes& file, size_t size,
                 uint64_t window) {
        const uint64_t blocks = file.size() / size + 1;
        uint64_t acked = 0;
        int silent = 0;
        while (acked < blocks) {
            const uint64_t last = std::min(blocks, acked + window);
            for (uint64_t n = acked + 1; n <= last; ++n) {
                const size_t at = (n - 1) * size;
                const size_t end = std::min(file.size(), at + size);
                const Bytes payload(file.begin() + static_cast<std::ptrdiff_t>(at),
                                    file.begin() + static_cast<std::ptrdiff_t>(end));
                client.sendTo(to, data(static_cast<uint16_t>(n), payload));
            }
            const auto answer = client.receive(2s);
            if (!answer) {
                ASSERT_LT(++silent, 5) << "no ACK after block " << last;
                continue;
            }
            ASSERT_EQ(answer->reply.opcode, kAck);
            // The ACK names a block of this window; count on from it.
            const auto ahead = static_cast<uint16_t>(answer->reply.number - acked);
            ASSERT_LE(ahead, window);
            acked += ahead;
            silent = 0;
        }
    }

    std::unique_ptr<FirmwareStore> store = std::make_unique<FirmwareStore>();
    std::optional<TftpUdpServer> server;
    udp::endpoint listen;
};

TEST_F(UdpServer, TakesUploadsWithEachOptionOnOrOffAndKeepsIdenticalBytes) {
    struct Case {
        const char* name;
        bool blksize, tsize, windowsize;
        OptionList asked;
        OptionList granted;
        size_t blockSize;
        uint64_t window;
    };
    const Bytes file = pattern(300000);
    const std::string size = std::to_string(file.size());
    const OptionList all = {{"blksize", "1428"}, {"tsize", size}, {"windowsize", "32"}};
    const Case cases[] = {
        {"RFC 1350 client", true, true, true, {}, {}, 512, 1},
        {"all options", true, true, true, all, all, 1428, 32},
        {"no blksize", false, true, true, all, {{"tsize", size}, {"windowsize", "32"}}, 512, 32},
        {"no tsize", true, false, true, all, {{"blksize", "1428"}, {"windowsize", "32"}}, 1428, 32},
        {"no windowsize", true, true, false, all, {{"blksize", "1428"}, {"tsize", size}}, 1428, 1},
        {"old terminal", false, false, false, all, {}, 512, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start({.blksize = c.blksize, .tsize = c.tsize, .windowsize = c.windowsize});
        RawClient client;
        const auto answer = ask(client, c.asked);
        if (c.granted.empty()) {
            EXPECT_EQ(answer.reply.opcode, kAck);
            EXPECT_EQ(answer.reply.number, 0);
        } else {
            EXPECT_EQ(answer.reply.opcode, kOack);
            EXPECT_EQ(answer.reply.options, c.granted);
        }
        sendAll(client, answer.from, file, c.blockSize, c.window);
        const TransferStatus s = settled();
        EXPECT_EQ(s.phase, TransferStatus::Phase::Done) << s.error;
        EXPECT_EQ(s.received, file.size());
        EXPECT_EQ(s.crc32, crc32(0, file.data(), static_cast<uInt>(file.size())));
        EXPECT_EQ(store->image(), file);
        server.reset();
    }
}

// Playing a slow loader that ACKs every block out of order: each block past a gap is answered,
// the server reads nothing for the answer delay after each answer, and what arrived meanwhile
// waits in the socket's buffer, so nothing is lost.
TEST_F(UdpServer, ASlowLoaderAnswersEachBlockOutOfOrderAndLosesNothingWhileBusy) {
    ServerSettings slow;
    slow.ackEveryOutOfOrder = true;
    slow.answerDelay = 50ms;
    start(slow);
    RawClient client;
    const auto answer = ask(client, {{"windowsize", "4"}});
    ASSERT_EQ(answer.reply.opcode, kOack);
    auto block = [](int n, size_t size = 512) {
        return data(static_cast<uint16_t>(n), Bytes(size, static_cast<uint8_t>(n)));
    };
    const auto sent = std::chrono::steady_clock::now();
    client.sendTo(answer.from, block(1));
    client.sendTo(answer.from, block(3));  // block 2 lost
    client.sendTo(answer.from, block(4));
    for (int i = 0; i < 2; ++i) {
        const auto ack = client.receive();
        ASSERT_TRUE(ack) << "ACK " << i;
        EXPECT_EQ(ack->reply.opcode, kAck);
        EXPECT_EQ(ack->reply.number, 1);
    }
    // The first ACK left after block 3 was sent, the second no sooner than the delay after it.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 50ms);
    for (int n = 2; n <= 4; ++n) client.sendTo(answer.from, block(n));
    client.sendTo(answer.from, block(5, 10));
    const auto last = client.receive();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->reply.number, 5);
    const TransferStatus s = settled();
    EXPECT_EQ(s.phase, TransferStatus::Phase::Done) << s.error;
    EXPECT_EQ(s.received, 4u * 512 + 10);
}

TEST_F(UdpServer, RollsOverBlockNumbersAndWritesOnlyTheFileNamedOnItsCommandLine) {
    const zu::test::TempDir temp;
    const auto& dir = temp.path();
    const auto target = dir / "image.bin";
    store = std::make_unique<FirmwareStore>(target.string());
    start();
    // 70,000 blocks of 8 bytes: block numbers wrap after 65535. The name the client asks
    // for points elsewhere and is not used.
    const Bytes file = pattern(70000 * 8 + 5);
    RawClient client;
    client.sendTo(listen, request(2, "../../escape.bin", {{"blksize", "8"}, {"windowsize", "64"}}));
    const auto answer = client.receive();
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->reply.opcode, kOack);
    sendAll(client, answer->from, file, 8, 64);
    EXPECT_EQ(settled().phase, TransferStatus::Phase::Done);
    std::ifstream in(target, std::ios::binary);
    const Bytes written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();  // Windows removes no open file
    EXPECT_EQ(written, file);
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path().parent_path() / "escape.bin"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(UdpServer, AStrangersPortGetsError5ThereAndTheTransferCompletes) {
    // Waits of 1 s at least: the server's own repeat of ACK 1 is not what is looked for here.
    start({.minimumResendAfter = 1000ms});
    const Bytes file = pattern(2000);
    RawClient client, stranger;
    const auto answer = ask(client);
    client.sendTo(answer.from, data(1, Bytes(file.begin(), file.begin() + 512)));
    ASSERT_EQ(client.receive()->reply.number, 1);
    stranger.sendTo(answer.from, data(2, Bytes(512, 0xee)));
    const auto refused = stranger.receive();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->from, answer.from);
    EXPECT_EQ(refused->reply.opcode, kError);
    EXPECT_EQ(refused->reply.number, 5);
    // The rightful client heard nothing of it and goes on.
    EXPECT_FALSE(client.receive(100ms));
    sendAll(client, answer.from, file, 512, 1);
    EXPECT_EQ(settled().phase, TransferStatus::Phase::Done);
    EXPECT_EQ(store->image(), file);
}

TEST_F(UdpServer, ADuplicatedBlockAndALostAckCostNothing) {
    start();
    const Bytes file = pattern(1300);
    RawClient client;
    const auto answer = ask(client);
    const Bytes b1(file.begin(), file.begin() + 512), b2(file.begin() + 512, file.begin() + 1024),
        b3(file.begin() + 1024, file.end());
    // Block 1 arrives twice (the network doubled it): two ACKs 1, one copy kept.
    client.sendTo(answer.from, data(1, b1));
    client.sendTo(answer.from, data(1, b1));
    EXPECT_EQ(client.receive()->reply.number, 1);
    EXPECT_EQ(client.receive()->reply.number, 1);
    // ACK 2 is "lost": the client sends block 2 again and hears ACK 2 again.
    client.sendTo(answer.from, data(2, b2));
    EXPECT_EQ(client.receive()->reply.number, 2);
    client.sendTo(answer.from, data(2, b2));
    EXPECT_EQ(client.receive()->reply.number, 2);
    client.sendTo(answer.from, data(3, b3));
    EXPECT_EQ(client.receive()->reply.number, 3);
    EXPECT_EQ(settled().phase, TransferStatus::Phase::Done);
    EXPECT_EQ(store->image(), file);
}

TEST_F(UdpServer, RefusesAFileOverItsLimit) {
    start({.maxImageBytes = 1000});
    RawClient announced;
    announced.sendTo(listen, wrq({{"tsize", "1001"}}));
    const auto refusal = announced.receive();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->reply.opcode, kError);
    EXPECT_EQ(refusal->reply.number, 3);

    // Without tsize the limit stops it at the block that passes it.
    RawClient silent;
    const auto answer = ask(silent);
    silent.sendTo(answer.from, data(1, Bytes(512, 1)));
    EXPECT_EQ(silent.receive()->reply.number, 1);
    silent.sendTo(answer.from, data(2, Bytes(512, 2)));
    const auto stop = silent.receive();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->reply.opcode, kError);
    EXPECT_EQ(stop->reply.number, 3);
    EXPECT_EQ(settled().phase, TransferStatus::Phase::Failed);
    EXPECT_FALSE(store->image());
}

TEST_F(UdpServer, ASecondRequestWhileOneRunsIsRefused) {
    start();
    RawClient first, second;
    const auto answer = ask(first);
    second.sendTo(listen, wrq());
    const auto busy = second.receive();
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->reply.opcode, kError);
    EXPECT_EQ(busy->from.port(), listen.port());
    sendAll(first, answer.from, pattern(700), 512, 1);
    EXPECT_EQ(settled().phase, TransferStatus::Phase::Done);
}

TEST(UdpServerStart, ABadAddressOrABusyPortIsAClearError) {
    EXPECT_THROW(TftpUdpServer("127.0.0.300", 0, {}), std::runtime_error);
    TftpUdpServer first("127.0.0.1", 0, {});
    try {
        TftpUdpServer second("127.0.0.1", first.port(), {});
        FAIL() << "the port is taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(std::to_string(first.port())), std::string::npos);
    }
}

}  // namespace
}  // namespace zu::emu::tftp
