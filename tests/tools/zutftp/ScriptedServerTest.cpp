// zutftp over real UDP against scripted servers on 127.0.0.1: options granted, ignored or
// refused; DATA, option acknowledgements and ACKs lost or doubled; a slow server. Every time the
// server must hold the file byte for byte and the outcome line must tell the truth.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/tools/zutftp/ScriptedServer.h"
#include "tools/zutftp/PutClient.h"

namespace zu::test {
namespace {

using namespace tftp;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string content(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 2654435761u >> 13) & 0xFF);
    return s;
}

std::string firstLine(const std::string& out) { return out.substr(0, out.find('\n')); }

std::string successLine(std::size_t bytes) {
    return "Enviado com sucesso: " + std::to_string(bytes) + " bytes em ";
}

class ScriptedServerTest : public ::testing::Test {
protected:
    fs::path write(const std::string& data) {
        fs::path file = m_dir.path() / "fw image.bin";
        std::ofstream(file, std::ios::binary) << data;
        return file;
    }

    // The client starts with waits of 1 s, longer than the server's 300 ms before it repeats
    // its last answer; once it has measured the round trip its waits are its own.
    PutResult put(ScriptedServer& server, const fs::path& file, ClientOptions options = {}) {
        options.port = server.port();
        options.timeout = 1000ms;
        std::ostringstream progress;
        server.start();
        PutResult r = putFile("127.0.0.1", file.string(), options, progress);
        server.join();
        return r;
    }

    TempDir m_dir;
};

TEST_F(ScriptedServerTest, EveryWayOfAnsweringTheOptionsDeliversTheFile) {
    using Answer = ScriptedServer::OptionAnswer;
    struct Case {
        const char* what;
        ScriptedServer::Script script;
        std::size_t blockSize, windowSize;
        bool granted, fellBack;
        std::size_t requests;
    };
    const Case cases[] = {
        {"all granted", {}, 1428, 16, true, false, 1},
        {"a smaller block and window",
         {.largestBlock = 1024, .largestWindow = 4},
         1024,
         4,
         true,
         false,
         1},
        {"options ignored", {.options = Answer::Ignore}, 512, 1, false, false, 1},
        {"options refused with error 8", {.options = Answer::Refuse}, 512, 1, false, true, 2},
        {"any error before the first block",
         {.options = Answer::Refuse, .refusalCode = kAccessViolation},
         512,
         1,
         false,
         true,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string data = content(100000);
        const fs::path file = write(data);
        ScriptedServer server(c.script);
        const PutResult r = put(server, file);
        EXPECT_EQ(r.kind, PutResult::Kind::Sent);
        EXPECT_TRUE(
            outcomeLine(r, "127.0.0.1", file.string()).starts_with(successLine(data.size())));
        EXPECT_TRUE(server.received == data) << "received " << server.received.size() << " bytes";
        EXPECT_EQ(r.blockSize, c.blockSize);
        EXPECT_EQ(r.windowSize, c.windowSize);
        EXPECT_EQ(r.optionsGranted, c.granted);
        EXPECT_EQ(r.fellBack, c.fellBack);
        EXPECT_EQ(server.blockSize, c.blockSize);
        EXPECT_EQ(server.windowSize, c.windowSize);
        ASSERT_EQ(server.requests.size(), c.requests);
        EXPECT_EQ(server.requests[0].fileName, "fw image.bin");
        EXPECT_EQ(findOption(server.requests[0].options, kOptTransferSize), "100000");
        if (c.fellBack) {
            EXPECT_TRUE(server.requests[1].options.empty());
        }
        EXPECT_EQ(server.strayDatagrams, 0);
    }
}

TEST_F(ScriptedServerTest, LossesAreRepairedAndNoBlockGoesOutOftenerThanItsCap) {
    using Answer = ScriptedServer::OptionAnswer;
    auto dataBlock = [](uint16_t lost, int copies = 1) {
        return [=](uint16_t block, int copy) { return block == lost && copy < copies; };
    };
    struct Case {
        const char* what;
        ScriptedServer::Script script;
        // A window's last block may go once more as a probe when an answer is slower than two
        // round trips, which on a busy machine's loopback happens.
        int maxCopiesOfABlock;
        std::size_t blocks = 71;  // 1428 bytes each; 196 of 512 when options are ignored
        std::size_t window = 16;
        std::size_t maxPackets = 0;  // DATA packets in all, when bounded
    };
    const Case cases[] = {
        {"a DATA block lost inside a window", {.loseData = dataBlock(20)}, 3},
        {"the first block of a window lost", {.loseData = dataBlock(17)}, 3},
        {"the last block of a window lost", {.loseData = dataBlock(32)}, 3},
        {"the file's last block lost twice", {.loseData = dataBlock(71, 2)}, 4},
        {"every 7th block lost once",
         {.loseData = [](uint16_t block, int copy) { return block % 7 == 0 && copy == 0; }},
         5},
        {"the ACK of a window lost", {.loseAck = dataBlock(32)}, 3},
        {"the last ACK lost", {.loseAck = dataBlock(71)}, 3},
        {"a block and the ACK telling of the gap lost",
         {.loseData = dataBlock(20), .loseAck = dataBlock(19)},
         4},
        {"the option acknowledgement lost", {.lostOacks = 1}, 2},
        // Doubled ACKs are no news. The server answers after 5 ms, so a double comes long before
        // the window its first copy started could be answered, unless the machine is so busy
        // that the client reads it late: then one window may go again, never more. (Without a
        // busy machine, in RecoverySessionTest, no block goes twice.)
        {"every ACK doubled", {.ackTwice = true, .ackDelay = 5ms}, 3},
        {"every ACK doubled and a block lost",
         {.loseData = dataBlock(40), .ackTwice = true, .ackDelay = 5ms},
         4},
        // In lock-step only a time-out resends; a doubled ACK sends nothing.
        {"lock-step, a block lost",
         {.options = Answer::Ignore, .loseData = dataBlock(50)},
         2,
         196,
         1},
        {"lock-step, an ACK lost",
         {.options = Answer::Ignore, .loseAck = dataBlock(50)},
         2,
         196,
         1},
        // Only a time-out resends, when a busy machine wakes the client late.
        {"lock-step, every ACK doubled",
         {.options = Answer::Ignore, .ackTwice = true},
         2,
         196,
         1,
         196 + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string data = content(100000);
        const fs::path file = write(data);
        ScriptedServer server(c.script);
        const PutResult r = put(server, file);
        EXPECT_EQ(r.kind, PutResult::Kind::Sent) << outcomeLine(r, "127.0.0.1", file.string());
        EXPECT_TRUE(
            outcomeLine(r, "127.0.0.1", file.string()).starts_with(successLine(data.size())));
        EXPECT_TRUE(server.received == data) << "received " << server.received.size() << " bytes";
        EXPECT_EQ(r.windowSize, c.window);
        ASSERT_EQ(server.dataArrivals.size(), c.blocks);
        int most = 0;
        std::size_t total = 0;
        for (const auto& [block, copies] : server.dataArrivals) {
            most = std::max(most, copies);
            total += static_cast<std::size_t>(copies);
        }
        // Each time-out sends its window once more, rightly: on a busy machine (or under Wine)
        // the server's thread may answer later than the client's shortest wait. The cap is on
        // what the recovery itself sends.
        const auto timedOut = static_cast<int>(r.timeouts);
        EXPECT_LE(most, c.maxCopiesOfABlock + timedOut) << timedOut << " time-outs";
        if (c.maxPackets != 0) {
            EXPECT_LE(total, c.maxPackets + r.timeouts * c.window) << timedOut << " time-outs";
        }
    }
}

TEST_F(ScriptedServerTest, ASilentServerEndsWithTheNoAnswerLine) {
    // A server that never answers: the resend count decides, not a bound on the whole transfer.
    asio::io_context io;
    asio::ip::udp::socket silent(io, {asio::ip::make_address("127.0.0.1"), 0});
    const fs::path file = write("abc");
    ClientOptions options;
    options.port = silent.local_endpoint().port();
    options.timeout = 50ms;
    options.retries = 3;
    std::ostringstream progress;
    const PutResult r = putFile("127.0.0.1", file.string(), options, progress);
    EXPECT_EQ(outcomeLine(r, "127.0.0.1", file.string()),
              "Erro: sem resposta do servidor 127.0.0.1 (tempo esgotado)");
    EXPECT_EQ(r.bytes, 0u);
}

// The upload a user reported cut at 15 s: a correct server that acknowledges each 512-byte block
// after 40 ms needs about 16 s for 200,000 bytes. zutftp must wait it out.
TEST_F(ScriptedServerTest, ASlowServerGetsTheWholeFile) {
    const std::string data = content(200000);
    const fs::path file = write(data);
    ScriptedServer server(
        {.options = ScriptedServer::OptionAnswer::Ignore, .ackDelay = 40ms, .quietResend = 2000ms});
    server.start();
    const ProcessResult r = runProcess(ZUTFTP_PATH, {"-p", std::to_string(server.port()), "-i",
                                                     "127.0.0.1", "put", file.string()});
    server.join();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(firstLine(r.out).starts_with(successLine(data.size()))) << r.out;
    EXPECT_TRUE(server.received == data) << "received " << server.received.size() << " bytes";
}

}  // namespace
}  // namespace zu::test
