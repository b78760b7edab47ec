// The configuration request and its reply reader against the recording fake link, without
// widgets, so the threaded part also runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <thread>

#include "app/core/EstadoGeral.h"
#include "app/core/IntConv.h"
#include "app/core/UserError.h"
#include "config/ConfigRequest.h"
#include "link/FakeLink.h"

namespace zu {
namespace {

using namespace std::chrono_literals;

std::string bytesOf(size_t n, char fill) { return std::string(n, fill); }

class ReaderTest : public ::testing::Test {
protected:
    // The terminal number as the handler reads it from VCon.
    bool request(const QString& vcon, std::chrono::milliseconds bound = 5000ms) {
        return requestConfiguration(
            estado, link, [vcon] { return StrToInt(vcon); }, bound);
    }
    // Queues the reply when the request goes out, as a terminal would answer it.
    void replyOnRequest(uint8_t terminal, const std::vector<std::string>& chunks) {
        link.onCall([this, terminal, chunks](const LinkCall& call) {
            if (call.op == "ZuGset") link.queueChunks(terminal, chunks);
        });
    }

    EstadoGeral estado;
    FakeLink link;
};

TEST_F(ReaderTest, ReplyInSeveralChunksIsJoinedInOrder) {
    const std::vector<std::string> chunks = {bytesOf(100, 'a'), std::string("\0\0b", 3),
                                             bytesOf(60, 'c'), bytesOf(40, 'd')};
    replyOnRequest(7, chunks);
    ASSERT_TRUE(request("7"));

    EXPECT_EQ(estado.BufResposta.content(), chunks[0] + chunks[1] + chunks[2] + chunks[3]);
    EXPECT_EQ(estado.BufResposta.count(), 203);
    EXPECT_FALSE(estado.LeituraAtiva.load());
    // RespostaCompleta is not checked: the reader's last pass may set it again after the
    // window cleared it; the next request clears it first.
    ASSERT_EQ(link.calls("ZuGset").size(), 1u);
    EXPECT_EQ(link.calls("ZuGset")[0].args, std::vector<int64_t>{7});
}

TEST_F(ReaderTest, AccumulatorHoldsTheFirst255Bytes) {
    const std::string big = bytesOf(150, 'x') + bytesOf(150, 'y');
    replyOnRequest(2, {big});
    ASSERT_TRUE(request("2"));
    EXPECT_EQ(estado.BufResposta.content(), big.substr(0, 255));

    replyOnRequest(2, {bytesOf(100, 'p'), bytesOf(200, 'q')});  // 300 in all
    ASSERT_TRUE(request("2"));
    EXPECT_EQ(estado.BufResposta.content(), bytesOf(100, 'p') + bytesOf(155, 'q'));
}

TEST_F(ReaderTest, TerminalAbove255IsRequestedWhole) {
    replyOnRequest(44, {bytesOf(182, 'r')});
    ASSERT_TRUE(request("300"));
    EXPECT_GT(link.getStrCount(44), 0u);
    ASSERT_EQ(link.calls("ZuGset").size(), 1u);
    EXPECT_EQ(link.calls("ZuGset")[0].args, std::vector<int64_t>{300});
    EXPECT_EQ(estado.BufResposta.count(), 182);
}

TEST_F(ReaderTest, ReaderPollsBeforeTheRequestGoesOut) {
    bool polledBeforeRequest = false;
    link.onCall([&](const LinkCall& call) {
        if (call.op != "ZuGset") return;
        const auto deadline = std::chrono::steady_clock::now() + 3s;
        // The handler's own poll, that drops what waited before the press, is the first.
        while (link.getStrCount(9) < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        polledBeforeRequest = link.getStrCount(9) >= 2;
        link.queueChunks(9, {bytesOf(190, 'k')});
    });
    ASSERT_TRUE(request("9"));
    EXPECT_TRUE(polledBeforeRequest);
}

// Bytes that waited in the link before the press (a scale answer nobody read, a reply to
// an earlier request that timed out) must not end up in front of the reply, even when the
// reader polls before the link's ZuGset has discarded them: here ZuGset goes out only
// after the reader's first poll, so a reader that found them would keep them.
TEST_F(ReaderTest, BytesWaitingBeforeThePressAreNotPartOfTheReply) {
    struct Case {
        const char* name;
        std::vector<std::string> waiting;
    };
    const std::vector<Case> cases = {
        {"scale answer", {"  1.250 kg\r\n"}},
        {"several texts", {bytesOf(255, 's'), bytesOf(255, 't'), std::string("\0u", 2)}},
        {"old reply", {bytesOf(200, 'o')}},
    };
    const std::string reply = bytesOf(90, 'R') + std::string(1, '\0') + bytesOf(99, 'S');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.queueChunks(6, c.waiting);
        link.onCall([&](const LinkCall& call) {
            if (call.op != "ZuGset") return;
            const size_t before = link.getStrCount(6);
            const auto deadline = std::chrono::steady_clock::now() + 3s;
            while (link.getStrCount(6) == before && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            link.queueChunks(6, {reply});
        });
        ASSERT_TRUE(request("6"));
        EXPECT_EQ(estado.BufResposta.content(), reply);
        EXPECT_EQ(link.calls("ZuGset").size(), 1u);
        link.clearCalls();
    }
}

TEST_F(ReaderTest, BadTerminalNumberStartsNothing) {
    for (const QString& vcon : {QString(), QStringLiteral("abc")}) {
        EXPECT_THROW(request(vcon), UserError);
        EXPECT_TRUE(link.calls().empty());
        for (int t = 0; t < 256; ++t) EXPECT_EQ(link.getStrCount(uint8_t(t)), 0u);
        EXPECT_FALSE(estado.LeituraAtiva.load());
    }
}

TEST_F(ReaderTest, ShortReplyTimesOutAndTheReaderEnds) {
    estado.RespostaCompleta.store(true);  // left over from an earlier request
    replyOnRequest(5, {bytesOf(181, 's')});
    EXPECT_FALSE(request("5", 50ms));

    EXPECT_FALSE(estado.LeituraAtiva.load());
    EXPECT_EQ(estado.BufResposta.count(), 181);
    const size_t polls = link.getStrCount(5);
    EXPECT_GT(polls, 0u);
    std::this_thread::sleep_for(20ms);  // a reader still running would keep polling
    EXPECT_EQ(link.getStrCount(5), polls);
}

TEST_F(ReaderTest, TwoRequestsEachStartWithAnEmptyAccumulator) {
    replyOnRequest(3, {bytesOf(190, 'a')});
    ASSERT_TRUE(request("3"));
    EXPECT_EQ(estado.BufResposta.content(), bytesOf(190, 'a'));

    replyOnRequest(3, {bytesOf(182, 'b')});
    ASSERT_TRUE(request("3"));
    EXPECT_EQ(estado.BufResposta.content(), bytesOf(182, 'b'));
    EXPECT_EQ(link.calls("ZuGset").size(), 2u);
}

}  // namespace
}  // namespace zu
