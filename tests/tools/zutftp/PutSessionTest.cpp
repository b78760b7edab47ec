// The write transfer's protocol decisions, driven without sockets by a scripted server.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/tools/zutftp/ManualClock.h"
#include "tools/zutftp/PutSession.h"

namespace zu::tftp {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;

const Endpoint kServer(asio::ip::make_address("10.0.0.7"), 69);
const Endpoint kTid(asio::ip::make_address("10.0.0.7"), 40001);

std::string bytesOf(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    return s;
}

Packet only(const Reaction& r) {
    EXPECT_EQ(r.send.size(), 1u);
    auto p = parsePacket(r.send.at(0).bytes);
    EXPECT_TRUE(p.has_value());
    return *p;
}

// Plays a well-behaved server to the end and returns what it stored.
std::string runToEnd(PutSession& s, Reaction r, std::size_t* dataPackets = nullptr) {
    std::string stored;
    std::size_t count = 0;
    while (s.state() == SessionState::Running) {
        EXPECT_EQ(r.send.size(), 1u);
        if (r.send.size() != 1) break;
        const auto& d = r.send[0];
        auto p = parsePacket(d.bytes);
        uint16_t block = 0;
        if (p->opcode == Opcode::Data) {
            EXPECT_EQ(d.to, kTid);
            stored.append(p->payload.begin(), p->payload.end());
            block = p->block;
            ++count;
        }
        r = s.onDatagram(kTid, makeAck(block));
    }
    if (dataPackets) *dataPackets = count;
    return stored;
}

TEST(PutSession, WriteRequestGoesToTheServerPortInOctetMode) {
    std::istringstream src("x");
    PutSession s(kServer, "a b:c.bin", src);
    const Reaction r = s.start();
    ASSERT_EQ(r.send.size(), 1u);
    EXPECT_EQ(r.send[0].to, kServer);
    const std::string wire(r.send[0].bytes.begin(), r.send[0].bytes.end());
    EXPECT_EQ(wire, std::string("\0\2a b:c.bin\0octet\0", 18));
}

TEST(PutSession, SendsEveryByteAndEndsWithAShortBlock) {
    // Sizes around the block boundary: an exact multiple needs a final empty block.
    struct Case {
        std::size_t size;
        std::size_t packets;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{511, 1}, Case{512, 2}, Case{513, 2},
                         Case{1024, 3}, Case{5000, 10}}) {
        SCOPED_TRACE(c.size);
        const std::string content = bytesOf(c.size);
        std::istringstream src(content);
        PutSession s(kServer, "f", src);
        std::size_t packets = 0;
        EXPECT_TRUE(runToEnd(s, s.start(), &packets) == content);
        EXPECT_EQ(s.state(), SessionState::Succeeded);
        EXPECT_EQ(packets, c.packets);
        EXPECT_EQ(s.bytesAcknowledged(), c.size);
    }
}

TEST(PutSession, BlockNumbersWrapFrom65535ToZero) {
    // Block size 1 (a test seam) reaches the wrap with 65 KB instead of 32 MB.
    const std::string content = bytesOf(65540);
    std::istringstream src(content);
    PutSession s(kServer, "f", src, {1, 5});
    Reaction r = s.onDatagram(kTid, makeAck(0));  // before start: nothing is awaited yet
    r = s.start();
    r = s.onDatagram(kTid, makeAck(0));
    std::string stored;
    std::vector<uint16_t> blocks;
    while (s.state() == SessionState::Running) {
        const Packet p = only(r);
        ASSERT_EQ(p.opcode, Opcode::Data);
        blocks.push_back(p.block);
        stored.append(p.payload.begin(), p.payload.end());
        r = s.onDatagram(kTid, makeAck(p.block));
    }
    EXPECT_EQ(s.state(), SessionState::Succeeded);
    EXPECT_TRUE(stored == content);
    ASSERT_EQ(blocks.size(), 65541u);  // 65540 one-byte blocks and the empty last one
    EXPECT_EQ(blocks[0], 1);
    EXPECT_EQ(blocks[65534], 65535);
    EXPECT_EQ(blocks[65535], 0);
    EXPECT_EQ(blocks[65536], 1);
}

TEST(PutSession, DuplicateAckSendsNothingAndOnlyATimeOutResends) {
    std::istringstream src(bytesOf(2000));
    PutSession s(kServer, "f", src);
    s.start();
    const Packet first = only(s.onDatagram(kTid, makeAck(0)));
    ASSERT_EQ(first.block, 1);
    const Packet second = only(s.onDatagram(kTid, makeAck(1)));
    ASSERT_EQ(second.block, 2);

    // ACK 1 again (delayed duplicate): no second copy of block 2, no timer restart.
    const Reaction dup = s.onDatagram(kTid, makeAck(1));
    EXPECT_TRUE(dup.send.empty());
    EXPECT_FALSE(dup.restartTimer);
    EXPECT_TRUE(s.onDatagram(kTid, makeAck(0)).send.empty());

    const Reaction again = s.onTimeout();
    EXPECT_TRUE(again.restartTimer);
    EXPECT_EQ(only(again).block, 2);
    EXPECT_EQ(s.resends(), 1u);
    EXPECT_EQ(only(s.onDatagram(kTid, makeAck(2))).block, 3);
}

TEST(PutSession, StrayPacketsGetUnknownTransferIdAndChangeNothing) {
    std::istringstream src(bytesOf(100));
    PutSession s(kServer, "f", src);
    s.start();

    // Before the server answered, a packet from another address is not the answer.
    const Endpoint stranger(asio::ip::make_address("10.0.0.99"), 69);
    EXPECT_TRUE(s.onDatagram(stranger, makeAck(0)).send.empty());
    EXPECT_FALSE(s.transferPeer());

    ASSERT_EQ(only(s.onDatagram(kTid, makeAck(0))).block, 1);
    ASSERT_EQ(s.transferPeer(), kTid);

    const Endpoint otherPort(kServer.address(), 40002);
    for (const Endpoint& from : {otherPort, stranger}) {
        const Reaction r = s.onDatagram(from, makeAck(1));
        ASSERT_EQ(r.send.size(), 1u);
        EXPECT_EQ(r.send[0].to, from);
        const Packet e = *parsePacket(r.send[0].bytes);
        EXPECT_EQ(e.opcode, Opcode::Error);
        EXPECT_EQ(e.errorCode, kUnknownTransferId);
        EXPECT_EQ(e.errorText, "Unknown transfer ID");
        EXPECT_FALSE(r.restartTimer);
    }
    // An ERROR from a stranger is not answered (no error ping-pong) and does not end ours.
    EXPECT_TRUE(s.onDatagram(otherPort, makeError(0, "x")).send.empty());
    EXPECT_EQ(s.state(), SessionState::Running);

    EXPECT_TRUE(s.onDatagram(kTid, makeAck(1)).send.empty());
    EXPECT_EQ(s.state(), SessionState::Succeeded);
}

TEST(PutSession, ServerErrorEndsTheTransferWithItsCodeAndText) {
    std::istringstream src(bytesOf(100));
    PutSession s(kServer, "f", src);
    s.start();
    EXPECT_TRUE(s.onDatagram(kTid, makeError(kAccessViolation, "Permission denied")).send.empty());
    EXPECT_EQ(s.state(), SessionState::Failed);
    EXPECT_EQ(s.failure(), Failure::ServerError);
    EXPECT_EQ(s.serverErrorCode(), kAccessViolation);
    EXPECT_EQ(s.serverErrorText(), "Permission denied");
    EXPECT_TRUE(s.onDatagram(kTid, makeAck(0)).send.empty());
}

// Giving up takes the resends and the silence that fixed time-outs took before: with a
// measured round trip the waits are shorter, so there are more resends, never an earlier end.
TEST(PutSession, GivesUpOnlyAfterTheResendsAndTheSilenceOfFixedTimeOuts) {
    struct Case {
        const char* what;
        bool answered;  // the server answered the request at once, then fell silent
        Failure expected;
        int resends;  // before giving up
    };
    const Case cases[] = {
        // No round trip measured: waits of 1 s, as before: 3 resends, given up at 4 s.
        {"never answered", false, Failure::NoAnswer, 3},
        // Measured (0 ms here): waits from 30 ms doubling to 1 s: 30, 60, 120, 240, 480,
        // 960 ms, then 1 s each until 4 s of silence have passed.
        {"answered, then silent", true, Failure::Stalled, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManualClock clock;
        const auto started = clock.now;
        std::istringstream src(bytesOf(2000));
        SessionOptions options{512, 3};
        options.now = clock.source();
        PutSession s(kServer, "f", src, options);
        s.start();
        if (c.answered) s.onDatagram(kTid, makeAck(0));
        const auto silentSince = clock.now;
        int resends = 0;
        while (s.state() == SessionState::Running) {
            ASSERT_TRUE(s.deadline());
            clock.now = *s.deadline();
            const Reaction r = s.onTimer();
            if (s.state() != SessionState::Running) {
                EXPECT_TRUE(r.send.empty());
                break;
            }
            ASSERT_EQ(r.send.size(), 1u);
            EXPECT_EQ(r.send[0].to, c.answered ? kTid : kServer);
            ++resends;
            ASSERT_LT(resends, 100);
        }
        EXPECT_EQ(s.failure(), c.expected);
        EXPECT_EQ(resends, c.resends);
        EXPECT_GE(clock.now - silentSince, 4s) << "never sooner than 4 fixed waits of 1 s";
        EXPECT_LT(clock.now - started, 5s) << "and at most one wait later";
    }
}

TEST(PutSession, IllegalPacketTellsTheServer) {
    std::istringstream src(bytesOf(10));
    PutSession s(kServer, "f", src);
    s.start();
    const Packet e = only(s.onDatagram(kTid, makeData(1, {})));
    EXPECT_EQ(e.opcode, Opcode::Error);
    EXPECT_EQ(e.errorCode, kIllegalOperation);
    EXPECT_EQ(s.failure(), Failure::Protocol);
}

TEST(PutSession, LocalReadErrorStopsAndTellsTheServer) {
    struct FailingBuf : std::streambuf {
        int_type underflow() override { throw std::ios_base::failure("disk gone"); }
    } buf;
    std::istream src(&buf);
    PutSession s(kServer, "f", src);
    s.start();
    const Packet e = only(s.onDatagram(kTid, makeAck(0)));
    EXPECT_EQ(e.opcode, Opcode::Error);
    EXPECT_EQ(s.failure(), Failure::LocalRead);
}

}  // namespace
}  // namespace zu::tftp
