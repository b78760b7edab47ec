// The firmware-loading server's state machine, driven with datagrams and timer ticks.
#include <gtest/gtest.h>
#include <zlib.h>

#include "emulator/loader/FirmwareScreen.h"
#include "emulator/loader/TftpWriteServer.h"
#include "tests/emulator/TftpTestPackets.h"

namespace zu::emu::tftp {
namespace {

using namespace test;
using namespace std::chrono_literals;

constexpr uint16_t kAck = 4, kError = 5, kOack = 6;

class WriteServer : public testing::Test {
protected:
    void start() {
        settings.store = [this](Bytes image) {
            ++stores;
            if (!storeError.empty()) return storeError;
            stored = std::move(image);
            return std::string();
        };
        server.emplace(settings);
    }

    std::vector<Outgoing> fromClient(const Bytes& d, Endpoint from = {}) {
        return server->onTransferDatagram(from == Endpoint{} ? client : from, d, now);
    }
    std::vector<Outgoing> toListen(const Bytes& d, Endpoint from = {}) {
        return server->onListenDatagram(from == Endpoint{} ? client : from, d, now);
    }
    // The one reply expected, read back; fails the test when there is not exactly one.
    static Reply only(const std::vector<Outgoing>& out, Via via = Via::Transfer) {
        EXPECT_EQ(out.size(), 1u);
        if (out.size() != 1) return {};
        EXPECT_EQ(static_cast<int>(out[0].via), static_cast<int>(via));
        return readReply(out[0].datagram);
    }
    static uint16_t block(uint64_t n) { return static_cast<uint16_t>(n); }

    // A well-behaved client that sends `file` in windows of `window` blocks of `size` bytes
    // once the server answered its request, checking each acknowledgement on the way.
    void sendAll(const Bytes& file, size_t size, uint64_t window) {
        const uint64_t blocks = file.size() / size + 1;
        for (uint64_t n = 1; n <= blocks; ++n) {
            const size_t at = (n - 1) * size;
            const size_t end = std::min(file.size(), at + size);
            const Bytes payload(file.begin() + static_cast<std::ptrdiff_t>(at),
                                file.begin() + static_cast<std::ptrdiff_t>(end));
            const auto out = fromClient(data(block(n), payload));
            if (n % window == 0 || n == blocks) {
                const Reply r = only(out);
                ASSERT_EQ(r.opcode, kAck) << "block " << n;
                ASSERT_EQ(r.number, block(n));
            } else {
                ASSERT_TRUE(out.empty()) << "block " << n << " is inside a window";
            }
        }
    }

    ServerSettings settings;
    std::optional<TftpWriteServer> server;
    std::optional<Bytes> stored;
    std::string storeError;
    int stores = 0;
    Clock::time_point now = Clock::time_point{} + 1h;
    const Endpoint client{0x7f000001, 40000};
    const Endpoint stranger{0x7f000001, 40001};
};

TEST_F(WriteServer, NegotiatesTheOptionsItHasSwitchedOnAndTakesTheFileWhole) {
    struct Case {
        const char* name;
        bool blksize, tsize, windowsize;
        OptionList asked;
        OptionList granted;  // empty: plain ACK 0
        uint16_t blockSize, window;
    };
    const Bytes file = pattern(5000);
    const std::string size = std::to_string(file.size());
    const OptionList all = {{"blksize", "1428"}, {"tsize", size}, {"windowsize", "16"}};
    const Case cases[] = {
        {"RFC 1350 client", true, true, true, {}, {}, 512, 1},
        {"all options", true, true, true, all, all, 1428, 16},
        {"no blksize", false, true, true, all, {{"tsize", size}, {"windowsize", "16"}}, 512, 16},
        {"no tsize", true, false, true, all, {{"blksize", "1428"}, {"windowsize", "16"}}, 1428, 16},
        {"no windowsize", true, true, false, all, {{"blksize", "1428"}, {"tsize", size}}, 1428, 1},
        {"old terminal", false, false, false, all, {}, 512, 1},
        {"capped",
         true,
         true,
         true,
         {{"blksize", "65535"}, {"windowsize", "5000"}},
         {{"blksize", "65464"}, {"windowsize", "64"}},
         65464,
         64},
        {"unknown ignored",
         true,
         true,
         true,
         {{"blksize", "100"}, {"timeout", "3"}, {"windowsize", "3"}},
         {{"blksize", "100"}, {"windowsize", "3"}},
         100,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.blksize = c.blksize;
        settings.tsize = c.tsize;
        settings.windowsize = c.windowsize;
        start();
        stored.reset();
        const Reply answer = only(toListen(wrq(c.asked)), Via::NewTransfer);
        if (c.granted.empty()) {
            EXPECT_EQ(answer.opcode, kAck);
            EXPECT_EQ(answer.number, 0);
        } else {
            EXPECT_EQ(answer.opcode, kOack);
            EXPECT_EQ(answer.options, c.granted);
        }
        EXPECT_EQ(server->status().blockSize, c.blockSize);
        EXPECT_EQ(server->status().window, c.window);
        sendAll(file, c.blockSize, c.window);
        EXPECT_EQ(stored, file);
        EXPECT_EQ(server->status().phase, TransferStatus::Phase::Done);
        EXPECT_EQ(server->status().received, file.size());
        EXPECT_EQ(server->status().crc32, crc32(0, file.data(), static_cast<uInt>(file.size())));
    }
    // An option name in capitals is still the option.
    start();
    EXPECT_EQ(only(toListen(wrq({{"BlkSize", "800"}})), Via::NewTransfer).options,
              (OptionList{{"blksize", "800"}}));
}

TEST_F(WriteServer, RefusesBadRequestsFromTheListeningPortAndStaysFree) {
    settings.maxImageBytes = 1000;
    struct Case {
        const char* name;
        Bytes request;
        uint16_t code;
    };
    const Case cases[] = {
        {"netascii", wrq({}, "netascii"), 0},
        {"blksize below 8", wrq({{"blksize", "7"}}), 8},
        {"blksize not a number", wrq({{"blksize", "12k"}}), 8},
        {"windowsize 0", wrq({{"windowsize", "0"}}), 8},
        {"tsize negative", wrq({{"tsize", "-1"}}), 8},
        {"tsize over the limit", wrq({{"tsize", "1001"}}), 3},
        {"read request", request(1, "firmware.bin"), 2},
        {"unterminated request", Bytes{0, 2, 'a', 0, 'o'}, 4},
        {"DATA on the listening port", data(1, {1, 2}), 4},
        {"an option named twice", wrq({{"blksize", "100"}, {"BLKSIZE", "200"}}), 4},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = only(toListen(c.request), Via::Listen);
        EXPECT_EQ(r.opcode, kError);
        EXPECT_EQ(r.number, c.code);
        EXPECT_FALSE(r.text.empty());
        EXPECT_FALSE(server->transferRunning());
    }
    EXPECT_TRUE(toListen(error(0, "bye")).empty()) << "an error is never answered";
    // The limit itself is fine.
    EXPECT_EQ(only(toListen(wrq({{"tsize", "1000"}})), Via::NewTransfer).opcode, kOack);
}

TEST_F(WriteServer, BlockNumbersRollOverPastTheSixteenBitRange) {
    // 70,000 blocks of 8 bytes: block 65535 is followed by block 0.
    const Bytes file = pattern(70000 * 8 + 3);
    for (const uint64_t window : {1u, 64u}) {
        SCOPED_TRACE(window);
        start();
        only(toListen(wrq({{"blksize", "8"}, {"windowsize", std::to_string(window)}})),
             Via::NewTransfer);
        sendAll(file, 8, window);
        EXPECT_EQ(stored, file);
    }
}

TEST_F(WriteServer, AStrangersPortGetsError5AndTheTransferGoesOn) {
    start();
    const Bytes file = pattern(1500);
    only(toListen(wrq()), Via::NewTransfer);
    EXPECT_EQ(only(fromClient(data(1, Bytes(file.begin(), file.begin() + 512)))).number, 1);
    for (const Bytes& d : {data(2, Bytes(512, 0xee)), Bytes{0, 4, 0, 1}, Bytes{9}}) {
        const auto out = fromClient(d, stranger);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].to, stranger);
        const Reply r = readReply(out[0].datagram);
        EXPECT_EQ(r.opcode, kError);
        EXPECT_EQ(r.number, 5);
        EXPECT_EQ(r.text, "Unknown transfer ID");
    }
    EXPECT_TRUE(fromClient(error(0, "x"), stranger).empty());
    EXPECT_EQ(server->status().received, 512u);
    EXPECT_EQ(only(fromClient(data(2, Bytes(file.begin() + 512, file.begin() + 1024)))).number, 2);
    EXPECT_EQ(only(fromClient(data(3, Bytes(file.begin() + 1024, file.end())))).number, 3);
    EXPECT_EQ(stored, file);
}

TEST_F(WriteServer, DuplicatesAndResentWindowsAreAcknowledgedOnceAndNotTakenTwice) {
    start();
    const Bytes a(512, 'a'), b(512, 'b'), c(100, 'c');
    // Lock-step: the client did not hear ACK 1 and sends block 1 again.
    only(toListen(wrq()), Via::NewTransfer);
    EXPECT_EQ(only(fromClient(data(1, a))).number, 1);
    EXPECT_EQ(only(fromClient(data(1, a))).number, 1);
    EXPECT_EQ(only(fromClient(data(2, b))).number, 2);
    EXPECT_EQ(only(fromClient(data(3, c))).number, 3);
    Bytes whole = a;
    whole.insert(whole.end(), b.begin(), b.end());
    whole.insert(whole.end(), c.begin(), c.end());
    EXPECT_EQ(stored, whole);

    // Window of 4: a block doubled inside the window is dropped quietly; the whole window
    // sent again after a lost ACK gets one ACK, at its last block.
    start();
    only(toListen(wrq({{"windowsize", "4"}})), Via::NewTransfer);
    const Bytes blocks[] = {Bytes(512, 1), Bytes(512, 2), Bytes(512, 3), Bytes(512, 4)};
    EXPECT_TRUE(fromClient(data(1, blocks[0])).empty());
    EXPECT_TRUE(fromClient(data(1, blocks[0])).empty());
    EXPECT_TRUE(fromClient(data(2, blocks[1])).empty());
    EXPECT_TRUE(fromClient(data(3, blocks[2])).empty());
    EXPECT_EQ(only(fromClient(data(4, blocks[3]))).number, 4);
    for (uint16_t n = 1; n <= 3; ++n) EXPECT_TRUE(fromClient(data(n, blocks[n - 1])).empty());
    EXPECT_EQ(only(fromClient(data(4, blocks[3]))).number, 4);
    EXPECT_EQ(only(fromClient(data(5, {}))).number, 5);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 4u * 512);
}

TEST_F(WriteServer, AGapInAWindowIsAnsweredOnceWithTheLastBlockInOrder) {
    start();
    const Bytes file = pattern(4 * 512 + 10);
    auto block_ = [&](int n) {
        const size_t at = static_cast<size_t>(n - 1) * 512;
        const size_t end = std::min(file.size(), at + 512);
        return data(static_cast<uint16_t>(n),
                    Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                          file.begin() + static_cast<std::ptrdiff_t>(end)));
    };
    only(toListen(wrq({{"windowsize", "4"}})), Via::NewTransfer);
    EXPECT_TRUE(fromClient(block_(1)).empty());
    const Reply r = only(fromClient(block_(3)));  // block 2 lost
    EXPECT_EQ(r.opcode, kAck);
    EXPECT_EQ(r.number, 1);
    EXPECT_TRUE(fromClient(block_(4)).empty());
    // The client goes on from block 2.
    for (int n = 2; n <= 4; ++n) EXPECT_TRUE(fromClient(block_(n)).empty()) << n;
    EXPECT_EQ(only(fromClient(block_(5))).number, 5);
    EXPECT_EQ(stored, file);
}

TEST_F(WriteServer, SilenceGetsTheLastAnswerAgainThenTheTransferIsGivenUp) {
    settings.maxResends = 2;
    start();
    EXPECT_EQ(only(toListen(wrq({{"windowsize", "4"}})), Via::NewTransfer).options,
              (OptionList{{"windowsize", "4"}}));
    ASSERT_TRUE(server->deadline());
    EXPECT_TRUE(server->onTimer(*server->deadline() - 1ms).empty());
    // The option acknowledgement is lost: it is sent again at the deadline.
    now = *server->deadline();
    EXPECT_EQ(only(server->onTimer(now)).opcode, kOack);
    // Two blocks of a window of four arrive, then nothing: an ACK of block 2 says where the
    // client has to go on from (RFC 7440).
    EXPECT_TRUE(fromClient(data(1, Bytes(512, 1))).empty());
    EXPECT_TRUE(fromClient(data(2, Bytes(512, 2))).empty());
    now = *server->deadline();
    const Reply ack = only(server->onTimer(now));
    EXPECT_EQ(ack.opcode, kAck);
    EXPECT_EQ(ack.number, 2);
    now = *server->deadline();
    EXPECT_EQ(only(server->onTimer(now)).number, 2);
    now = *server->deadline();
    const Reply gaveUp = only(server->onTimer(now));
    EXPECT_EQ(gaveUp.opcode, kError);
    EXPECT_EQ(server->status().phase, TransferStatus::Phase::Failed);
    EXPECT_FALSE(server->transferRunning());
    EXPECT_FALSE(server->deadline());
    EXPECT_EQ(stores, 0);
}

// The wait before the last answer goes again follows the client's round trip as the server
// sees it (from an answer sent once to the block that follows it), from its floor up, and
// doubles on each resend. After five resends the server stays quiet (a client that restarts its
// wait on every answer it hears sends again only then) and gives up 10 s after the last new
// block.
TEST_F(WriteServer, TheWaitForTheClientFollowsItsRoundTrip) {
    struct Case {
        const char* what;
        std::chrono::milliseconds roundTrip;           // the client answers each ACK after this
        std::vector<std::chrono::milliseconds> waits;  // before each resend of ACK 2, in a row
    };
    const Case cases[] = {
        // 5 ms measured: the floor (50 ms), doubling.
        {"a fast client", 5ms, {50ms, 100ms, 200ms, 400ms, 800ms}},
        // 300 ms measured twice: 300 + 4 * 112.5 = 750 ms, then up to the starting 1 s.
        {"a slow client", 300ms, {750ms, 1000ms, 1000ms, 1000ms, 1000ms}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        only(toListen(wrq()), Via::NewTransfer);
        now += c.roundTrip;
        EXPECT_EQ(only(fromClient(data(1, Bytes(512, 1)))).number, 1);
        now += c.roundTrip;
        EXPECT_EQ(only(fromClient(data(2, Bytes(512, 2)))).number, 2);
        const auto lastHeard = now;
        for (const auto wait : c.waits) {
            ASSERT_TRUE(server->deadline());
            EXPECT_EQ(*server->deadline() - now, wait);
            EXPECT_TRUE(server->onTimer(*server->deadline() - 1us).empty());
            now = *server->deadline();
            const Reply r = only(server->onTimer(now));
            EXPECT_EQ(r.opcode, kAck);
            EXPECT_EQ(r.number, 2);
        }
        // Quiet now, until 10 s have passed without a new block.
        ASSERT_TRUE(server->deadline());
        EXPECT_EQ(*server->deadline(), lastHeard + 10s);
        EXPECT_TRUE(server->onTimer(*server->deadline() - 1ms).empty());
        now = *server->deadline();
        EXPECT_EQ(only(server->onTimer(now)).opcode, kError);
        EXPECT_EQ(server->status().phase, TransferStatus::Phase::Failed);
    }
}

// A client that resends only after long fixed waits, restarting them on every answer it hears,
// still gets a lost block through: the server's answers stop after a few, and it waits 10 s
// for a new block, longer than the client's 5 s after the last answer.
TEST_F(WriteServer, AClientWithLongFixedWaitsIsWaitedFor) {
    start();
    only(toListen(wrq()), Via::NewTransfer);
    now += 5ms;
    EXPECT_EQ(only(fromClient(data(1, Bytes(512, 1)))).number, 1);
    const auto lastBlock = now;
    // Block 2 is lost. The server answers the silence five times, then stays quiet.
    for (int i = 0; i < 5; ++i) {
        now = *server->deadline();
        EXPECT_EQ(only(server->onTimer(now)).number, 1);
    }
    const auto heard = now;
    EXPECT_LT(heard - lastBlock, 2s);
    EXPECT_EQ(*server->deadline(), lastBlock + 10s);
    // The client sends block 2 again 5 s after the last answer it heard.
    now = heard + 5s;
    EXPECT_TRUE(server->onTimer(now).empty());
    EXPECT_TRUE(server->transferRunning());
    EXPECT_EQ(only(fromClient(data(2, Bytes(512, 2)))).number, 2);
    EXPECT_EQ(only(fromClient(data(3, {}))).number, 3);
    EXPECT_EQ(server->status().phase, TransferStatus::Phase::Done);
}

// Nothing but a new block keeps a transfer: a request followed by nothing, a client that sends
// its request or an old block again and again, or one new block now and then more than 10 s
// apart, lose it 10 s after the last new block. Meanwhile another client is told the server is
// busy; afterwards its request is taken.
TEST_F(WriteServer, ATransferWithoutNewBlocksIsGivenUpAndFreesTheServer) {
    struct Case {
        const char* what;
        int blocksFirst;                  // new blocks before the client only holds on
        std::chrono::milliseconds every;  // how often it sends what it sends then
        bool oldBlock;                    // it sends its last block again, else its request
    };
    const Case cases[] = {
        {"a request, then nothing", 0, 0ms, false},
        {"the request again every second", 0, 1000ms, false},
        {"the last block again every second", 3, 1000ms, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        only(toListen(wrq({{"windowsize", "1"}})), Via::NewTransfer);
        for (int n = 1; n <= c.blocksFirst; ++n) {
            now += 5ms;
            EXPECT_EQ(only(fromClient(data(static_cast<uint16_t>(n), Bytes(512, 1)))).number, n);
        }
        EXPECT_EQ(only(toListen(wrq(), stranger), Via::Listen).text,
                  "Busy: another upload is running");
        const auto lastNew = now;
        bool gaveUp = false;
        while (!gaveUp) {
            const auto next = c.every > 0ms ? now + c.every : lastNew + 60s;
            // What the server's timer does before then.
            while (!gaveUp && server->deadline() && *server->deadline() <= next) {
                now = *server->deadline();
                for (const Outgoing& o : server->onTimer(now))
                    gaveUp = gaveUp || readReply(o.datagram).opcode == kError;
            }
            if (gaveUp) break;
            ASSERT_LT(now - lastNew, 10s);
            EXPECT_EQ(only(toListen(wrq(), stranger), Via::Listen).opcode, kError);
            now = next;
            if (c.oldBlock) {
                fromClient(data(static_cast<uint16_t>(c.blocksFirst), Bytes(512, 1)));
            } else {
                toListen(wrq({{"windowsize", "1"}}));
            }
        }
        EXPECT_EQ(now - lastNew, 10s);
        EXPECT_EQ(server->status().phase, TransferStatus::Phase::Failed);
        EXPECT_FALSE(server->transferRunning());
        const Reply taken = only(toListen(wrq(), stranger), Via::NewTransfer);
        EXPECT_EQ(taken.opcode, kAck);
    }
}

// Playing a simple RFC 7440 receiver, every block out of order is answered with an ACK of the
// last block in order, a gap ahead as well as a block held already; the bytes stay right.
TEST_F(WriteServer, PlayingASimpleReceiverEveryBlockOutOfOrderIsAnswered) {
    settings.ackEveryOutOfOrder = true;
    start();
    auto block = [](int n) {
        return data(static_cast<uint16_t>(n), Bytes(512, static_cast<uint8_t>(n)));
    };
    only(toListen(wrq({{"windowsize", "4"}})), Via::NewTransfer);
    EXPECT_TRUE(fromClient(block(1)).empty());
    for (int n = 3; n <= 4; ++n) EXPECT_EQ(only(fromClient(block(n))).number, 1) << n;
    EXPECT_EQ(only(fromClient(block(1))).number, 1);  // held already
    for (int n = 2; n <= 4; ++n) EXPECT_TRUE(fromClient(block(n)).empty()) << n;
    EXPECT_EQ(only(fromClient(block(5))).number, 5);
    EXPECT_EQ(only(fromClient(block(5))).number, 5);
    EXPECT_EQ(only(fromClient(data(6, {}))).number, 6);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 5u * 512);
    for (size_t i = 0; i < stored->size(); ++i)
        ASSERT_EQ((*stored)[i], static_cast<uint8_t>(i / 512 + 1)) << i;
}

// The front end reads nothing for the answer delay after each answer to the client; a refusal
// from the listening port costs nothing.
TEST(WriteServerBusy, EachAnswerToTheClientCostsTheAnswerDelay) {
    ServerSettings s;
    s.answerDelay = 5ms;
    const std::vector<Outgoing> sent = {
        {Via::NewTransfer, {}, {}}, {Via::Transfer, {}, {}}, {Via::Listen, {}, {}}};
    EXPECT_EQ(busyAfter(sent, s), 10ms);
    EXPECT_EQ(busyAfter({}, s), Clock::duration::zero());
    EXPECT_EQ(busyAfter(sent, ServerSettings{}), Clock::duration::zero());
}

// A client that did not hear an answer sends again: the window's last block once more (a probe),
// or the whole window. The server answers each such copy, and nothing else twice.
TEST_F(WriteServer, ACopySentAgainGetsItsAnswerAgain) {
    start();
    only(toListen(wrq({{"windowsize", "4"}})), Via::NewTransfer);
    auto block = [](int n) {
        return data(static_cast<uint16_t>(n), Bytes(512, static_cast<uint8_t>(n)));
    };
    // Block 2 lost: the gap is told at once, once.
    EXPECT_TRUE(fromClient(block(1)).empty());
    EXPECT_EQ(only(fromClient(block(3))).number, 1);
    EXPECT_TRUE(fromClient(block(4)).empty());
    // That ACK was lost and the client probes with block 4: told again.
    EXPECT_EQ(only(fromClient(block(4))).number, 1);
    for (int n = 2; n <= 5; ++n) {
        const auto out = fromClient(block(n));
        if (n < 5) {
            EXPECT_TRUE(out.empty()) << n;
        } else {
            EXPECT_EQ(only(out).number, 5);
        }
    }
    // ACK 5 lost: the probe with block 5 gets it again, as does the whole window sent again.
    EXPECT_EQ(only(fromClient(block(5))).number, 5);
    for (int n = 2; n <= 4; ++n) EXPECT_TRUE(fromClient(block(n)).empty()) << n;
    EXPECT_EQ(only(fromClient(block(5))).number, 5);
    EXPECT_EQ(only(fromClient(data(6, {}))).number, 6);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 5u * 512);
}

TEST_F(WriteServer, OneTransferAtATime) {
    start();
    only(toListen(wrq()), Via::NewTransfer);
    // The same client asking again (our ACK 0 lost) gets it again from the transfer's port.
    EXPECT_EQ(only(toListen(wrq()), Via::Transfer).opcode, kAck);
    const Reply busy = only(toListen(wrq(), stranger), Via::Listen);
    EXPECT_EQ(busy.opcode, kError);
    EXPECT_EQ(only(fromClient(data(1, Bytes(512, 7)))).number, 1);
    // Once blocks flow, even the same port cannot start over.
    EXPECT_EQ(only(toListen(wrq()), Via::Listen).opcode, kError);
    EXPECT_EQ(only(fromClient(data(2, {}))).number, 2);
    // Done: the next upload may come, from anyone.
    EXPECT_EQ(only(toListen(wrq(), stranger), Via::NewTransfer).opcode, kAck);
    EXPECT_EQ(server->status().transfers, 2);
}

TEST_F(WriteServer, TheLastAckIsRepeatedWhileDallying) {
    start();
    only(toListen(wrq()), Via::NewTransfer);
    EXPECT_EQ(only(fromClient(data(1, Bytes(20, 1)))).number, 1);
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(only(fromClient(data(1, Bytes(20, 1)))).number, 1);
    EXPECT_EQ(stores, 1);
    now = *server->deadline();
    EXPECT_TRUE(server->onTimer(now).empty());
    EXPECT_FALSE(server->transferRunning());
    EXPECT_EQ(server->status().phase, TransferStatus::Phase::Done);
}

TEST_F(WriteServer, TransfersThatCannotEndWellAreFailedAndNothingIsKept) {
    struct Case {
        const char* name;
        OptionList options;
        std::vector<Bytes> blocks;
        uint16_t code;  // the error sent to the client; 0xffff: none (the client ended it)
        std::string storeError = {};
    };
    settings.maxImageBytes = 1000;
    const Case cases[] = {
        {"over the limit without tsize", {}, {data(1, Bytes(512, 1)), data(2, Bytes(512, 2))}, 3},
        {"fewer bytes than tsize",
         {{"tsize", "600"}},
         {data(1, Bytes(512, 1)), data(2, Bytes(10, 2))},
         0},
        {"block larger than blksize", {{"blksize", "100"}}, {data(1, Bytes(101, 1))}, 4},
        {"ACK from the client", {}, {Bytes{0, 4, 0, 0}}, 4},
        {"client error", {}, {data(1, Bytes(512, 1)), error(3, "disk")}, 0xffff},
        {"image cannot be kept", {}, {data(1, Bytes(5, 1))}, 3, "Cannot write the image file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeError = c.storeError;
        start();
        stored.reset();
        only(toListen(wrq(c.options)), Via::NewTransfer);
        std::vector<Outgoing> last;
        for (const Bytes& d : c.blocks) last = fromClient(d);
        if (c.code == 0xffff) {
            EXPECT_TRUE(last.empty());
        } else {
            const Reply r = only(last);
            EXPECT_EQ(r.opcode, kError);
            EXPECT_EQ(r.number, c.code);
        }
        EXPECT_EQ(server->status().phase, TransferStatus::Phase::Failed);
        EXPECT_FALSE(server->status().error.empty());
        EXPECT_FALSE(stored);
        EXPECT_FALSE(server->transferRunning());
        // Late packets of that transfer are strangers now.
        EXPECT_EQ(readReply(fromClient(data(9, {})).at(0).datagram).number, 5);
    }
}

TEST(FirmwareScreen, ShowsProgressThenSizeAndCrc) {
    EXPECT_EQ(crcText(0xCBF43926), "CBF43926");  // CRC-32 check value of "123456789"
    TransferStatus s;
    EXPECT_EQ(firmwareScreen(s, 2, 16),
              (std::vector<std::string>{"CARGA FIRMWARE  ", "AGUARDANDO TFTP "}));
    s.phase = TransferStatus::Phase::Receiving;
    s.received = 250;
    s.announced = 1000;
    EXPECT_EQ(firmwareScreen(s, 2, 16),
              (std::vector<std::string>{"RECEBENDO 25%   ", "250 BYTES       "}));
    s.phase = TransferStatus::Phase::Done;
    s.received = 1048576;
    s.crc32 = 0x1a2b3c4d;
    s.blockSize = 1428;
    s.window = 16;
    s.transfers = 1;
    EXPECT_EQ(firmwareScreen(s, 4, 20),
              (std::vector<std::string>{"OK 1048576 BYTES    ", "CRC32 1A2B3C4D      ",
                                        "BLOCO 1428 JANELA 16", "CARGA 1             "}));
    EXPECT_EQ(firmwareSummary(s), "firmware received: 1048576 bytes, CRC-32 1A2B3C4D");
}

}  // namespace
}  // namespace zu::emu::tftp
