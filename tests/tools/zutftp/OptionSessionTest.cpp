// The write transfer with options and windows, driven without sockets: what the request offers,
// how an OACK, a plain ACK 0 or an error is taken, and how a window moves, resends and ends.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/tools/zutftp/ManualClock.h"
#include "tools/zutftp/PutSession.h"

namespace zu::tftp {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

const Endpoint kServer(asio::ip::make_address("10.0.0.7"), 69);
const Endpoint kTid(asio::ip::make_address("10.0.0.7"), 40001);
const Endpoint kRetryTid(asio::ip::make_address("10.0.0.7"), 40002);

std::string bytesOf(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 3) & 0xFF);
    return s;
}

Bytes wire(std::string_view s) { return Bytes(s.begin(), s.end()); }

SessionOptions offering(std::size_t blockSize, uint16_t window, std::optional<uint64_t> tsize,
                        int maxRetries = 5) {
    SessionOptions o;
    o.maxRetries = maxRetries;
    o.offer = OptionOffer{blockSize, window, tsize};
    return o;
}

// The DATA packets of a reaction, in order, checked to go to the transfer peer.
std::vector<Packet> dataOf(const Reaction& r, const Endpoint& to = kTid) {
    std::vector<Packet> out;
    for (const auto& d : r.send) {
        EXPECT_EQ(d.to, to);
        auto p = parsePacket(d.bytes);
        EXPECT_TRUE(p && p->opcode == Opcode::Data);
        if (p && p->opcode == Opcode::Data) out.push_back(*p);
    }
    return out;
}

std::vector<uint16_t> blocksOf(const Reaction& r) {
    std::vector<uint16_t> out;
    for (const auto& p : dataOf(r)) out.push_back(p.block);
    return out;
}

// Plays a receiver that takes every window whole and acknowledges its last block, from `tid`.
struct WindowReceiver {
    std::string stored;
    std::size_t dataPackets = 0;
    std::size_t largestPayload = 0;
    std::size_t largestWindow = 0;
    uint16_t expected = 1;

    void run(PutSession& s, Reaction r, const Endpoint& tid = kTid) {
        while (s.state() == SessionState::Running) {
            const auto window = dataOf(r, tid);
            ASSERT_FALSE(window.empty());
            largestWindow = std::max(largestWindow, window.size());
            for (const auto& p : window) {
                ASSERT_EQ(p.block, expected);
                stored.append(p.payload.begin(), p.payload.end());
                largestPayload = std::max(largestPayload, p.payload.size());
                ++dataPackets;
                ++expected;
            }
            r = s.onDatagram(tid, makeAck(static_cast<uint16_t>(expected - 1)));
        }
    }
};

TEST(OptionSession, RequestOffersBlockSizeTransferSizeAndWindow) {
    struct Case {
        std::optional<uint64_t> tsize;
        std::string expected;
    };
    for (const Case& c : {Case{5000,
                               "\0\2fw.bin\0octet\0blksize\0"
                               "1428\0tsize\0"
                               "5000\0windowsize\0"
                               "16\0"s},
                          Case{std::nullopt,
                               "\0\2fw.bin\0octet\0blksize\0"
                               "1428\0windowsize\0"
                               "16\0"s}}) {
        std::istringstream src("x");
        PutSession s(kServer, "fw.bin", src, offering(1428, 16, c.tsize));
        const Reaction r = s.start();
        ASSERT_EQ(r.send.size(), 1u);
        EXPECT_EQ(r.send[0].to, kServer);
        EXPECT_EQ(std::string(r.send[0].bytes.begin(), r.send[0].bytes.end()), c.expected);
    }
}

TEST(OptionSession, AnOackIsHonouredForWhatItGrants) {
    struct Case {
        const char* what;
        Options granted;
        std::size_t blockSize;
        std::size_t window;
    };
    const std::size_t size = 5000;
    const Case cases[] = {
        {"everything", {{"blksize", "1428"}, {"tsize", "5000"}, {"windowsize", "16"}}, 1428, 16},
        {"a smaller block", {{"blksize", "1024"}}, 1024, 1},
        {"only the size", {{"tsize", "5000"}}, 512, 1},
        {"a smaller window", {{"windowsize", "4"}}, 512, 4},
        {"names in capitals, the smallest values", {{"BLKSIZE", "8"}, {"WindowSize", "1"}}, 8, 1},
        {"leading zeros", {{"blksize", "0100"}, {"windowsize", "02"}}, 100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string content = bytesOf(size);
        std::istringstream src(content);
        PutSession s(kServer, "f", src, offering(1428, 16, size));
        s.start();
        const Reaction first = s.onDatagram(kTid, makeOack(c.granted));
        EXPECT_TRUE(s.optionsGranted());
        EXPECT_EQ(s.blockSize(), c.blockSize);
        EXPECT_EQ(s.windowSize(), c.window);
        WindowReceiver rx;
        rx.run(s, first);
        EXPECT_EQ(s.state(), SessionState::Succeeded);
        EXPECT_TRUE(rx.stored == content);
        EXPECT_EQ(rx.dataPackets, size / c.blockSize + 1);
        EXPECT_EQ(rx.largestPayload, c.blockSize);
        EXPECT_EQ(rx.largestWindow, std::min(c.window, rx.dataPackets));
        EXPECT_EQ(s.bytesAcknowledged(), size);
        EXPECT_FALSE(s.fellBack());
    }
}

TEST(OptionSession, PlainAckZeroMeansRfc1350) {
    const std::string content = bytesOf(2000);
    std::istringstream src(content);
    PutSession s(kServer, "f", src, offering(1428, 16, 2000));
    s.start();
    const Reaction first = s.onDatagram(kTid, makeAck(0));
    EXPECT_FALSE(s.optionsGranted());
    EXPECT_EQ(s.blockSize(), 512u);
    EXPECT_EQ(s.windowSize(), 1u);
    WindowReceiver rx;
    rx.run(s, first);
    EXPECT_TRUE(rx.stored == content);
    EXPECT_EQ(rx.dataPackets, 4u);
    EXPECT_EQ(rx.largestWindow, 1u);
}

// Every OACK here breaks a rule: ERROR 8 to its sender, then the request again without options
// from a new port, and that transfer runs as RFC 1350.
TEST(OptionSession, AnUnacceptableOackIsRefusedAndTheRequestSentAgainWithoutOptions) {
    const std::string cases[] = {
        "\0\6blksize\0"
        "1429\0"s,  // more than offered
        "\0\6blksize\0"
        "7\0"s,  // below the smallest block
        "\0\6windowsize\0"
        "17\0"s,  // more than offered
        "\0\6windowsize\0"
        "0\0"s,  // no window at all
        "\0\6timeout\0"
        "5\0"s,  // not offered
        "\0\6blksize\0"
        "1024\0multicast\0\0"s,  // one of them not offered
        "\0\6blksize\0"
        "big\0"s,  // not a number
        "\0\6blksize\0"
        "-8\0"s,  // not a number
        "\0\6tsize\0"
        "4999\0"s,         // not the size we sent
        "\0\6blksize\0"s,  // malformed: no value
        "\0\6"s,           // malformed: no options
        "\0\6blksize\0"
        "512\0BLKSIZE\0"
        "512\0"s,  // malformed: the same option twice
    };
    for (const std::string& oack : cases) {
        SCOPED_TRACE(::testing::PrintToString(oack));
        const std::string content = bytesOf(1500);
        std::istringstream src(content);
        PutSession s(kServer, "f", src, offering(1428, 16, 1500));
        s.start();
        const Reaction r = s.onDatagram(kTid, wire(oack));
        ASSERT_EQ(r.send.size(), 1u);
        EXPECT_EQ(r.send[0].to, kTid);
        const auto refusal = parsePacket(r.send[0].bytes);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->opcode, Opcode::Error);
        EXPECT_EQ(refusal->errorCode, kOptionRefused);
        ASSERT_EQ(r.sendFromNewPort.size(), 1u);
        EXPECT_EQ(r.sendFromNewPort[0].to, kServer);
        EXPECT_EQ(r.sendFromNewPort[0].bytes, makeWriteRequest("f"));
        EXPECT_TRUE(r.restartTimer);
        EXPECT_TRUE(s.fellBack());
        EXPECT_FALSE(s.transferPeer());

        // The plain request is answered from a new transfer port.
        WindowReceiver rx;
        rx.run(s, s.onDatagram(kRetryTid, makeAck(0)), kRetryTid);
        EXPECT_EQ(s.state(), SessionState::Succeeded);
        EXPECT_TRUE(rx.stored == content);
        EXPECT_EQ(rx.largestPayload, 512u);
        EXPECT_EQ(rx.largestWindow, 1u);
    }
}

TEST(OptionSession, AnErrorBeforeTheFirstBlockLeadsToOneRetryWithoutOptions) {
    struct Case {
        uint16_t code;
        bool secondSucceeds;
    };
    for (const Case c : {Case{kOptionRefused, true}, Case{kNotDefined, true},
                         Case{kAccessViolation, false}, Case{kOptionRefused, false}}) {
        SCOPED_TRACE(::testing::Message()
                     << "code " << c.code << ", retry succeeds " << c.secondSucceeds);
        const std::string content = bytesOf(700);
        std::istringstream src(content);
        PutSession s(kServer, "f", src, offering(1428, 16, 700));
        s.start();
        const Reaction r = s.onDatagram(kTid, makeError(c.code, "no"));
        EXPECT_TRUE(r.send.empty());  // an ERROR is never answered
        ASSERT_EQ(r.sendFromNewPort.size(), 1u);
        EXPECT_EQ(r.sendFromNewPort[0].bytes, makeWriteRequest("f"));
        EXPECT_EQ(s.state(), SessionState::Running);
        if (c.secondSucceeds) {
            WindowReceiver rx;
            rx.run(s, s.onDatagram(kRetryTid, makeAck(0)), kRetryTid);
            EXPECT_EQ(s.state(), SessionState::Succeeded);
            EXPECT_TRUE(rx.stored == content);
        } else {
            // Only one retry: the second refusal is the outcome.
            const Reaction again = s.onDatagram(kRetryTid, makeError(c.code, "still no"));
            EXPECT_TRUE(again.send.empty());
            EXPECT_TRUE(again.sendFromNewPort.empty());
            EXPECT_EQ(s.state(), SessionState::Failed);
            EXPECT_EQ(s.failure(), Failure::ServerError);
            EXPECT_EQ(s.serverErrorCode(), c.code);
            EXPECT_EQ(s.serverErrorText(), "still no");
        }
    }
}

TEST(OptionSession, AnErrorAfterTheTransferBeganIsTheOutcome) {
    std::istringstream src(bytesOf(5000));
    PutSession s(kServer, "f", src, offering(1428, 16, 5000));
    s.start();
    s.onDatagram(kTid, makeOack({{"blksize", "1428"}}));
    const Reaction r = s.onDatagram(kTid, makeError(kDiskFull, "Disk full"));
    EXPECT_TRUE(r.send.empty());
    EXPECT_TRUE(r.sendFromNewPort.empty());
    EXPECT_EQ(s.failure(), Failure::ServerError);
    EXPECT_EQ(s.serverErrorCode(), kDiskFull);
}

TEST(OptionSession, AnOackToAPlainRequestIsAProtocolError) {
    std::istringstream src(bytesOf(100));
    PutSession s(kServer, "f", src);
    s.start();
    const Reaction r = s.onDatagram(kTid, makeOack({{"blksize", "512"}}));
    ASSERT_EQ(r.send.size(), 1u);
    EXPECT_EQ(parsePacket(r.send[0].bytes)->errorCode, kOptionRefused);
    EXPECT_TRUE(r.sendFromNewPort.empty());
    EXPECT_EQ(s.failure(), Failure::Protocol);
}

// Blocks of 8 bytes, a window of 4 and 83 bytes: blocks 1 to 11, the last one 3 bytes long.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.start();
        ASSERT_EQ(blocksOf(s.onDatagram(kTid, makeOack({{"blksize", "8"}, {"windowsize", "4"}}))),
                  (std::vector<uint16_t>{1, 2, 3, 4}));
    }
    std::vector<uint16_t> ack(uint16_t block) {
        return blocksOf(s.onDatagram(kTid, makeAck(block)));
    }
    // The time-out runs out (the clock moves to it).
    Reaction timeOut() {
        clock.now += s.roundTrip().timeout();
        return s.onTimeout();
    }
    // The time-out runs out, and then the wait for the rest of the window: the block after the
    // last ACK goes alone (the receiver may hold the rest), the rest when no answer came.
    std::vector<uint16_t> timeOutAndRest() {
        std::vector<uint16_t> blocks = blocksOf(timeOut());
        EXPECT_EQ(blocks.size(), 1u);
        clock.now = s.deadline().value_or(clock.now);
        for (const uint16_t b : blocksOf(s.onTimer())) blocks.push_back(b);
        return blocks;
    }
    SessionOptions options() {
        SessionOptions o = offering(8, 4, 83, 3);
        o.now = clock.source();
        return o;
    }

    test::ManualClock clock;
    std::string content = bytesOf(83);
    std::istringstream src{content};
    PutSession s{kServer, "f", src, options()};
};

TEST_F(WindowTest, AWholeWindowAcknowledgedMovesOnAndTheShortBlockEndsIt) {
    EXPECT_EQ(ack(4), (std::vector<uint16_t>{5, 6, 7, 8}));
    EXPECT_EQ(ack(8), (std::vector<uint16_t>{9, 10, 11}));
    EXPECT_TRUE(ack(11).empty());
    EXPECT_EQ(s.state(), SessionState::Succeeded);
    EXPECT_EQ(s.bytesAcknowledged(), 83u);
    EXPECT_EQ(s.resends(), 0u);
}

TEST_F(WindowTest, APartialAckResendsFromTheGap) {
    EXPECT_EQ(ack(2), (std::vector<uint16_t>{3, 4, 5, 6}));
    EXPECT_EQ(s.bytesAcknowledged(), 16u);
    EXPECT_EQ(ack(6), (std::vector<uint16_t>{7, 8, 9, 10}));
}

TEST_F(WindowTest, ARepeatedAckResendsTheWindowOnceAndThenWaitsForTheTimeOut) {
    EXPECT_EQ(ack(4), (std::vector<uint16_t>{5, 6, 7, 8}));
    EXPECT_EQ(ack(4), (std::vector<uint16_t>{5, 6, 7, 8}));  // the receiver saw a gap
    // As many repeats as blocks went past the hole before the repair (6 to 8), and one for a
    // probe, are counted, not answered.
    auto repeatsGoUnanswered = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const Reaction r = s.onDatagram(kTid, makeAck(4));
            EXPECT_TRUE(r.send.empty());
            EXPECT_FALSE(r.restartTimer);
        }
    };
    repeatsGoUnanswered(4);
    // One more comes from the repair's own blocks, from a receiver that answers every block
    // past a hole: the repair's first block was lost again. The repair goes again at once, once;
    // then only the time-out resends.
    EXPECT_EQ(ack(4), (std::vector<uint16_t>{5, 6, 7, 8}));
    repeatsGoUnanswered(5);
    const Reaction timeout = timeOut();
    EXPECT_TRUE(timeout.restartTimer);
    // The block after the last ACK alone, and the rest of the window when no answer came.
    EXPECT_EQ(blocksOf(timeout), (std::vector<uint16_t>{5}));
    clock.now = s.deadline().value_or(clock.now);
    const Reaction rest = s.onTimer();
    EXPECT_TRUE(rest.restartTimer);
    EXPECT_EQ(blocksOf(rest), (std::vector<uint16_t>{6, 7, 8}));
    // An ACK inside the resent window tells of a new hole: one repair from it. Block 6 went out
    // four times, so one repeat of its ACK answers a copy and is no news; the later ones are
    // counted while the repair is out, not answered.
    EXPECT_EQ(ack(6), (std::vector<uint16_t>{7, 8, 9, 10}));
    EXPECT_TRUE(ack(6).empty());
    EXPECT_TRUE(ack(6).empty());
    EXPECT_TRUE(ack(6).empty());
    EXPECT_EQ(s.repairs(), 3u);
    // The repair acknowledged: the rest of the file goes.
    EXPECT_EQ(ack(10), (std::vector<uint16_t>{11}));
}

TEST_F(WindowTest, StaleAndUnsentBlockNumbersAreIgnored) {
    EXPECT_EQ(ack(4), (std::vector<uint16_t>{5, 6, 7, 8}));
    for (const uint16_t block : {uint16_t{1}, uint16_t{3}, uint16_t{9}, uint16_t{65535}}) {
        SCOPED_TRACE(block);
        const Reaction r = s.onDatagram(kTid, makeAck(block));
        EXPECT_TRUE(r.send.empty());
        EXPECT_FALSE(r.restartTimer);
    }
    EXPECT_EQ(s.bytesAcknowledged(), 32u);
}

TEST_F(WindowTest, TimeOutsResendFromTheLastAckAndGiveUpOnlyWithoutProgress) {
    // Three resends are allowed; progress in between starts the count again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(timeOutAndRest(), (std::vector<uint16_t>{1, 2, 3, 4}));
    EXPECT_EQ(ack(1), (std::vector<uint16_t>{2, 3, 4, 5}));
    const auto progress = clock.now;
    // The waits are short (the round trip was measured): resends go on until the silence is
    // as long as four fixed waits of 1 s.
    while (clock.now + s.roundTrip().timeout() - progress < 4s)
        EXPECT_EQ(timeOutAndRest(), (std::vector<uint16_t>{2, 3, 4, 5}));
    EXPECT_GE(s.retries(), 3);
    EXPECT_TRUE(timeOut().send.empty());
    EXPECT_EQ(s.state(), SessionState::Failed);
    EXPECT_EQ(s.failure(), Failure::Stalled);
    EXPECT_EQ(s.bytesAcknowledged(), 8u);
}

TEST_F(WindowTest, ARepeatedOackMeansTheFirstWindowWasLost) {
    const Options granted{{"blksize", "8"}, {"windowsize", "4"}};
    EXPECT_EQ(blocksOf(s.onDatagram(kTid, makeOack(granted))), (std::vector<uint16_t>{1, 2, 3, 4}));
    EXPECT_TRUE(s.onDatagram(kTid, makeOack(granted)).send.empty());
    EXPECT_EQ(ack(4), (std::vector<uint16_t>{5, 6, 7, 8}));
    EXPECT_TRUE(s.onDatagram(kTid, makeOack(granted)).send.empty());
}

TEST_F(WindowTest, StrangersGetUnknownTransferIdInWindowsToo) {
    const Endpoint otherPort(kServer.address(), 40009);
    const Reaction r = s.onDatagram(otherPort, makeAck(4));
    ASSERT_EQ(r.send.size(), 1u);
    EXPECT_EQ(r.send[0].to, otherPort);
    EXPECT_EQ(parsePacket(r.send[0].bytes)->errorCode, kUnknownTransferId);
    EXPECT_EQ(s.bytesAcknowledged(), 0u);
    EXPECT_EQ(ack(4), (std::vector<uint16_t>{5, 6, 7, 8}));
}

TEST(OptionSession, BlockNumbersWrapInsideAWindow) {
    // 65540 blocks of 8 bytes and a short one: windows of 16 cross 65535 -> 0.
    const std::string content = bytesOf(65540 * 8 + 5);
    std::istringstream src(content);
    PutSession s(kServer, "f", src, offering(8, 16, content.size()));
    s.start();
    WindowReceiver rx;  // checks every block number in turn, 16 bits wide
    rx.run(s, s.onDatagram(kTid, makeOack({{"blksize", "8"}, {"windowsize", "16"}})));
    EXPECT_EQ(s.state(), SessionState::Succeeded);
    EXPECT_EQ(rx.dataPackets, 65541u);
    EXPECT_EQ(rx.expected, static_cast<uint16_t>(65542));
    EXPECT_TRUE(rx.stored == content);
}

// A slow server that answers only after several time-outs never makes the transfer give up,
// as long as every block is acknowledged in the end; there is no bound on the whole transfer.
TEST(OptionSession, ASlowServerThatMakesProgressIsNeverAbandoned) {
    struct Case {
        const char* what;
        bool options;
    };
    for (const Case c : {Case{"window", true}, Case{"RFC 1350", false}}) {
        SCOPED_TRACE(c.what);
        const std::string content = bytesOf(std::size_t{40} * 512);
        std::istringstream src(content);
        SessionOptions o = c.options ? offering(512, 4, content.size(), 2) : SessionOptions{512, 2};
        test::ManualClock clock;
        o.now = clock.source();
        PutSession s(kServer, "f", src, o);
        s.start();
        Reaction r = c.options ? s.onDatagram(kTid, makeOack({{"windowsize", "4"}}))
                               : s.onDatagram(kTid, makeAck(0));
        std::string stored;
        while (s.state() == SessionState::Running) {
            const auto window = dataOf(r);
            ASSERT_FALSE(window.empty());
            for (int i = 0; i < 2; ++i) {
                // A window goes again in two parts: the first block, then the rest when no
                // answer came.
                clock.now += s.roundTrip().timeout();
                auto again = dataOf(s.onTimeout());
                if (again.size() < window.size()) {
                    clock.now = s.deadline().value_or(clock.now);
                    for (const auto& p : dataOf(s.onTimer())) again.push_back(p);
                }
                ASSERT_EQ(again.size(), window.size());
            }
            for (const auto& p : window) stored.append(p.payload.begin(), p.payload.end());
            r = s.onDatagram(kTid, makeAck(window.back().block));
        }
        EXPECT_EQ(s.state(), SessionState::Succeeded);
        EXPECT_TRUE(stored == content);
    }
}

}  // namespace
}  // namespace zu::tftp
