// What a loss costs: zutftp's session against the emulator's write server over a simulated
// link with a 5 ms round trip, where chosen DATA blocks or ACKs are lost or doubled. Every case
// must end with the file stored byte for byte, a bounded number of copies of any block, and no
// more time than its own recovery rule allows over the same upload without loss.

#include <gtest/gtest.h>

#include <random>

#include "tests/tools/zutftp/SimulatedLink.h"

namespace zu::test {
namespace {

using namespace std::chrono_literals;
using tftp::Opcode;
using tftp::Packet;
using Rule = std::function<bool(const Packet&, int)>;

// 100,000 bytes: 71 blocks of 1428 bytes (the last short), windows 1-16, 17-32, ..., 65-71.
std::string content(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 2654435761u >> 11) & 0xFF);
    return s;
}

Rule dataBlock(uint16_t block, int copies = 1) {
    return [=](const Packet& p, int copy) {
        return p.opcode == Opcode::Data && p.block == block && copy < copies;
    };
}
Rule ackOf(uint16_t block) {
    return [=](const Packet& p, int copy) {
        return p.opcode == Opcode::Ack && p.block == block && copy == 0;
    };
}
Rule both(const Rule& a, const Rule& b) {
    return [=](const Packet& p, int copy) { return a(p, copy) || b(p, copy); };
}
Rule oack() {
    return [](const Packet& p, int copy) { return p.opcode == Opcode::Oack && copy == 0; };
}

tftp::SessionOptions withOptions() {
    tftp::SessionOptions o;
    o.offer = tftp::OptionOffer{1428, 16, std::nullopt};
    return o;
}

constexpr auto kRtt = 5ms;

TEST(LossRecovery, ALossInsideAWindowCostsAboutOneRoundTrip) {
    struct Case {
        const char* what;
        LinkScript link;
        std::chrono::microseconds extra;  // at most this over the upload without loss
        int copies;                       // of any block
        uint64_t timeouts;
    };
    const Case cases[] = {
        {"nothing lost", {}, 0us, 1, 0},
        // The server tells of the gap at once; the rest of the window goes again.
        {"a block inside a window", {.loseUp = dataBlock(20)}, kRtt + 1ms, 2, 0},
        {"the first block of a window", {.loseUp = dataBlock(17)}, kRtt + 1ms, 2, 0},
        {"two blocks of one window",
         {.loseUp = both(dataBlock(20), dataBlock(25))},
         kRtt + 1ms,
         2,
         0},
        // Nobody sees a gap: the probe two round trips after the window finds it.
        {"the last block of a window", {.loseUp = dataBlock(32)}, 2 * kRtt + 1ms, 2, 0},
        {"the ACK of a window", {.loseDown = ackOf(32)}, 2 * kRtt + 1ms, 2, 0},
        {"the file's last block", {.loseUp = dataBlock(71)}, 2 * kRtt + 1ms, 2, 0},
        {"the last ACK", {.loseDown = ackOf(71)}, 2 * kRtt + 1ms, 2, 0},
        // The server's word about the gap is lost: the probe makes it say it again.
        // Block 32 goes three times: in its window, as the probe, from the gap.
        {"a block and the ACK telling of it",
         {.loseUp = dataBlock(20), .loseDown = ackOf(19)},
         3 * kRtt + 1ms,
         3,
         0},
        // Lost again when sent again: the ACK that tells of it is counted with the others of the
        // same block, so the repair goes again when its own wait (from the 30 ms floor) runs out:
        // the hole's block alone, the rest a round trip later (nothing tells yet that this
        // receiver answers a gap once).
        {"a block lost twice", {.loseUp = dataBlock(20, 2)}, 60ms + kRtt, 3, 1},
        // A doubled ACK is not news: nothing goes twice for it.
        {"every ACK doubled", {.doubleDown = true}, 0us, 1, 0},
        {"every ACK doubled and a block lost",
         {.loseUp = dataBlock(40), .doubleDown = true},
         kRtt + 1ms,
         2,
         0},
    };
    const std::string file = content(100000);
    const SimulatedRun clean = simulateUpload(file, withOptions(), {}, {});
    ASSERT_EQ(clean.state, tftp::SessionState::Succeeded);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SimulatedRun r = simulateUpload(file, withOptions(), {}, c.link);
        EXPECT_EQ(r.state, tftp::SessionState::Succeeded);
        EXPECT_TRUE(r.stored == file) << "stored " << r.stored.size() << " bytes";
        EXPECT_EQ(r.dataCopies.size(), 71u);
        EXPECT_LE(r.mostCopies(), c.copies);
        EXPECT_EQ(r.timeouts, c.timeouts);
        EXPECT_LE(r.elapsed, clean.elapsed + c.extra)
            << "took " << r.elapsed.count() << " us, without loss " << clean.elapsed.count();
    }
}

// In lock-step only the time-out can tell: it follows the round trip, from its floor (30 ms),
// instead of the starting 1 s. A doubled or late ACK never makes a block go twice.
TEST(LossRecovery, InLockStepALossCostsOneAdaptiveTimeOut) {
    struct Case {
        const char* what;
        LinkScript link;
        std::chrono::microseconds extra;
        int copies;
        uint64_t timeouts;
    };
    const Case cases[] = {
        {"nothing lost", {}, 0us, 1, 0},
        {"a block", {.loseUp = dataBlock(50)}, 30ms + kRtt, 2, 1},
        {"an ACK", {.loseDown = ackOf(50)}, 30ms + kRtt, 2, 1},
        // Lost again: the second wait is twice as long.
        {"a block twice", {.loseUp = dataBlock(50, 2)}, 90ms + kRtt, 3, 2},
        {"every ACK doubled", {.doubleDown = true}, 0us, 1, 0},
    };
    const std::string file = content(100 * 512 + 7);
    emu::tftp::ServerSettings plain;
    plain.blksize = plain.tsize = plain.windowsize = false;
    const SimulatedRun clean = simulateUpload(file, withOptions(), plain, {});
    ASSERT_EQ(clean.state, tftp::SessionState::Succeeded);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SimulatedRun r = simulateUpload(file, withOptions(), plain, c.link);
        EXPECT_EQ(r.state, tftp::SessionState::Succeeded);
        EXPECT_TRUE(r.stored == file) << "stored " << r.stored.size() << " bytes";
        EXPECT_LE(r.mostCopies(), c.copies);
        EXPECT_EQ(r.timeouts, c.timeouts);
        EXPECT_EQ(r.probes, 0u);
        EXPECT_LE(r.elapsed, clean.elapsed + c.extra)
            << "took " << r.elapsed.count() << " us, without loss " << clean.elapsed.count();
    }
}

// Before the first answer nothing is measured: a lost option acknowledgement costs the
// starting wait of 1 s, as before, and the server's own resend of it changes nothing.
TEST(LossRecovery, ALostAnswerToTheRequestCostsTheStartingWait) {
    const std::string file = content(100000);
    const SimulatedRun clean = simulateUpload(file, withOptions(), {}, {});
    const SimulatedRun r = simulateUpload(file, withOptions(), {}, {.loseDown = oack()});
    EXPECT_EQ(r.state, tftp::SessionState::Succeeded);
    EXPECT_TRUE(r.stored == file);
    EXPECT_LE(r.mostCopies(), 2);
    EXPECT_LE(r.elapsed, clean.elapsed + 1s + kRtt);
}

// Random losses in both directions, several rates and seeds: always the whole file, and the
// copies of a block stay few (seen: at most 3, 8, 9, 3 and 3).
TEST(LossRecovery, RandomLossesEachWayStillDeliverTheFile) {
    struct Case {
        double rate;
        bool window;
        int copies;  // a block late in a window goes again with each gap before it
    };
    const std::string file = content(300000);
    for (const Case c : {Case{0.02, true, 4}, Case{0.05, true, 8}, Case{0.10, true, 10},
                         Case{0.02, false, 3}, Case{0.05, false, 4}}) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(::testing::Message()
                         << "rate " << c.rate << ", window " << c.window << ", seed " << seed);
            std::mt19937 random(seed);
            auto lose = [&random, rate = c.rate](const Packet&, int) {
                return std::bernoulli_distribution(rate)(random);
            };
            emu::tftp::ServerSettings settings;
            settings.windowsize = c.window;
            const SimulatedRun r =
                simulateUpload(file, withOptions(), settings, {.loseUp = lose, .loseDown = lose});
            EXPECT_EQ(r.state, tftp::SessionState::Succeeded);
            EXPECT_TRUE(r.stored == file) << "stored " << r.stored.size() << " bytes";
            EXPECT_LE(r.mostCopies(), c.copies);
        }
    }
}

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

// Receivers that make a client's recovery multiply: one that ACKs every block out of order (not
// once per gap), one that reads nothing for 5 ms after each answer (a loader writing flash),
// and one that does both. Whatever the receiver, each hole costs one window sent again from it:
// the ACKs of the same block that follow the repair are counted, not answered.
TEST(LossRecovery, EachHoleIsRepairedOnceWhateverTheReceiverAnswers) {
    struct Receiver {
        const char* what;
        bool ackEvery;
        std::chrono::milliseconds delay;
    };
    const Receiver receivers[] = {
        {"ACK once per gap", false, 0ms},
        {"ACK every block out of order", true, 0ms},
        {"slow: 5 ms per answer", false, 5ms},
        {"slow and ACK every block out of order", true, 5ms},
    };
    struct Loss {
        const char* what;
        Rule rule;
        int copies;     // of any block
        int extraData;  // DATA packets over the file's 71 blocks
    };
    const Loss losses[] = {
        {"nothing lost", [](const Packet&, int) { return false; }, 1, 0},
        // One hole: the window goes again from it (blocks 20 to 35), once.
        {"a block inside a window", dataBlock(20), 2, 16},
        {"the first block of a window", dataBlock(17), 2, 16},
        // Two holes in one window: one repair each (the second from the first repair's ACK).
        {"two blocks of one window", both(dataBlock(20), dataBlock(25)), 3, 32},
        // Nobody tells of it: the probe finds it.
        {"the last block of a window", dataBlock(32), 2, 2},
        // The repair's hole lost again: its own wait runs out, the window goes once more.
        {"a block lost twice", dataBlock(20, 2), 3, 32},
    };
    const std::string file = content(100000);
    for (const Receiver& rx : receivers) {
        emu::tftp::ServerSettings settings;
        settings.ackEveryOutOfOrder = rx.ackEvery;
        settings.answerDelay = rx.delay;
        for (const Loss& loss : losses) {
            SCOPED_TRACE(::testing::Message() << rx.what << ", " << loss.what);
            const SimulatedRun r =
                simulateUpload(file, withOptions(), settings, {.loseUp = loss.rule});
            EXPECT_EQ(r.state, tftp::SessionState::Succeeded);
            EXPECT_TRUE(r.stored == file) << "stored " << r.stored.size() << " bytes";
            EXPECT_EQ(r.dataCopies.size(), 71u);
            EXPECT_LE(r.mostCopies(), loss.copies);
            EXPECT_LE(r.dataSent(), 71 + loss.extraData);
            // A window goes in two parts only after a time-out.
            EXPECT_LE(r.splitWindows, r.timeouts);
        }
        // Random losses of 2 % of the DATA, the shape of the benchmark (300,000 bytes: 211 blocks).
        const std::string big = content(300000);
        const SimulatedRun clean = simulateUpload(big, withOptions(), settings, {});
        for (unsigned seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE(::testing::Message() << rx.what << ", 2 % random, seed " << seed);
            std::mt19937 random(seed);
            auto lose = [&random](const Packet& p, int) {
                return p.opcode == Opcode::Data && std::bernoulli_distribution(0.02)(random);
            };
            const SimulatedRun r = simulateUpload(big, withOptions(), settings, {.loseUp = lose});
            EXPECT_EQ(r.state, tftp::SessionState::Succeeded);
            EXPECT_TRUE(r.stored == big) << "stored " << r.stored.size() << " bytes";
            EXPECT_LE(r.mostCopies(), 4);
            EXPECT_LE(r.dataSent(), 211 * 3 / 2);
        }
    }
}

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

// A loader that answers every block out of order and takes 5 ms over each answer: each block
// sent past a hole, or sent again while it holds it, costs it an answer. Once a hole shows such
// a receiver (block 3: the 13 blocks after it in the first window each bring an ACK 2), a repair
// whose own first block is lost again goes again at once, and a time-out sends the first block
// alone. Each case bounds the receiver's answers (the file without loss takes 6: the OACK and
// five windows), the DATA packets, the copies of any block and the time-outs.
TEST(LossRecovery, AReceiverThatAnswersEveryBlockPastAHoleIsNotMadeToAnswerMore) {
    struct Case {
        const char* what;
        Rule rule;
        int answers;   // at most
        int dataSent;  // at most, of the file's 71 blocks
        int copies;    // of any block
        uint64_t timeouts;
    };
    const Case cases[] = {
        {"nothing lost", [](const Packet&, int) { return false; }, 6, 71, 1, 0},
        // 13 answers for the blocks after the hole, then the repair's ACK.
        {"one hole", dataBlock(3), 19, 85, 2, 0},
        {"two holes", both(dataBlock(3), dataBlock(21)), 32, 99, 2, 0},
        // The repair's first block lost again: more ACKs of block 39 than the blocks sent past it
        // explain, so the repair goes again at once, not after its wait.
        {"a repair's hole lost again", both(dataBlock(3), dataBlock(40, 2)), 43, 112, 3, 0},
        {"a repair's hole lost again, the receiver not known yet", dataBlock(40, 2), 28, 96, 3, 0},
        // The file's last block and its probe lost: the time-out sends the block after the last
        // ACK alone (the receiver holds it and answers where it is), not the window again.
        {"the last block and its probe", both(dataBlock(3), dataBlock(71, 2)), 20, 88, 3, 1},
    };
    emu::tftp::ServerSettings settings;
    settings.ackEveryOutOfOrder = true;
    settings.answerDelay = 5ms;
    const std::string file = content(100000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SimulatedRun r = simulateUpload(file, withOptions(), settings, {.loseUp = c.rule});
        EXPECT_EQ(r.state, tftp::SessionState::Succeeded);
        EXPECT_TRUE(r.stored == file) << "stored " << r.stored.size() << " bytes";
        EXPECT_EQ(r.dataCopies.size(), 71u);
        EXPECT_LE(r.answers, c.answers);
        EXPECT_LE(r.dataSent(), c.dataSent);
        EXPECT_LE(r.mostCopies(), c.copies);
        EXPECT_EQ(r.timeouts, c.timeouts);
    }
}

}  // namespace
}  // namespace zu::test

namespace zu::test {
namespace {

// After a time-out the window goes again in two parts (the first block alone) unless a repair
// showed a receiver that answers a gap once: that one drops the blocks it holds already without
// a word, so it gets the whole window at once.
TEST(LossRecovery, AfterATimeOutAReceiverKnownToAnswerAGapOnceGetsTheWholeWindow) {
    struct Case {
        const char* what;
        Rule rule;
        uint64_t splitWindows;
    };
    const Case cases[] = {
        // The file's last block and its probe lost: the time-out is the first word of loss.
        {"nothing known yet", dataBlock(71, 2), 1},
        // Block 3's repair came back with one ACK of block 2, though 13 blocks went past it.
        {"a hole answered once before", both(dataBlock(3), dataBlock(71, 2)), 0},
    };
    const std::string file = content(100000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SimulatedRun r = simulateUpload(file, withOptions(), {}, {.loseUp = c.rule});
        EXPECT_EQ(r.state, tftp::SessionState::Succeeded);
        EXPECT_TRUE(r.stored == file) << "stored " << r.stored.size() << " bytes";
        EXPECT_EQ(r.timeouts, 1u);
        EXPECT_EQ(r.splitWindows, c.splitWindows);
        EXPECT_LE(r.mostCopies(), 3);
    }
}

}  // namespace
}  // namespace zu::test
