// The configuration request and its reply reader against the recording fake link, without
// widgets, so the threaded part also runs under ThreadSanitizer.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "core/ConfigRequest.h"
#include "core/EstadoGeral.h"
#include "core/IntConv.h"
#include "core/UserError.h"
#include "tests/support/FakeLink.h"
#include "tests/support/ForwardingLink.h"
#include "tests/support/WaitUntil.h"

namespace zu {
namespace {

using namespace std::chrono_literals;

std::string bytesOf(size_t n, char fill) { return std::string(n, fill); }

// The fake link, counting the threads other than the test's own that poll it: each is counted
// on its first ZuGetStr and again when it has ended, so a test can tell that the reply reader
// is gone rather than merely quiet for a while.
#ifdef _WIN32
// MinGW runs the destructors of thread_local objects in an order of its own at thread exit,
// sometimes after join() has returned; the thread's own handle is signalled only once it has
// ended.
class ReaderThreadsLink final : public test::ForwardingLink {
public:
    explicit ReaderThreadsLink(FakeLink& link) : ForwardingLink(link) {}
    ~ReaderThreadsLink() override {
        for (const auto& [id, handle] : m_threads) CloseHandle(handle);
    }

    int started() const {
        const std::lock_guard lock(m_mutex);
        return static_cast<int>(m_threads.size());
    }
    int ended() const {
        const std::lock_guard lock(m_mutex);
        return static_cast<int>(std::ranges::count_if(m_threads, [](const auto& t) {
            return WaitForSingleObject(t.second, 0) == WAIT_OBJECT_0;
        }));
    }

    std::string ZuGetStr(uint8_t t) override {
        const auto self = std::this_thread::get_id();
        if (self != m_testThread) {
            const std::lock_guard lock(m_mutex);
            if (!std::ranges::any_of(m_threads, [&](const auto& x) { return x.first == self; })) {
                HANDLE handle = nullptr;
                DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                                &handle, SYNCHRONIZE, FALSE, 0);
                m_threads.emplace_back(self, handle);
            }
        }
        return m_link.ZuGetStr(t);
    }

private:
    const std::thread::id m_testThread = std::this_thread::get_id();
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::thread::id, HANDLE>> m_threads;
};
#else
class ReaderThreadsLink final : public test::ForwardingLink {
public:
    explicit ReaderThreadsLink(FakeLink& link) : ForwardingLink(link) {}

    int started() const { return m_counts->started.load(); }
    int ended() const { return m_counts->ended.load(); }

    std::string ZuGetStr(uint8_t t) override {
        if (std::this_thread::get_id() != m_testThread) {
            // Made on the thread's first call and destroyed as the thread ends.
            thread_local const ThreadEnd end(m_counts);
        }
        return m_link.ZuGetStr(t);
    }

private:
    struct Counts {
        std::atomic<int> started{0};
        std::atomic<int> ended{0};
    };
    // Shared, so a thread that outlives the link still has somewhere to count its end.
    struct ThreadEnd {
        explicit ThreadEnd(std::shared_ptr<Counts> counts) : counts(std::move(counts)) {
            ++this->counts->started;
        }
        ~ThreadEnd() { ++counts->ended; }
        std::shared_ptr<Counts> counts;
    };

    const std::thread::id m_testThread = std::this_thread::get_id();
    std::shared_ptr<Counts> m_counts = std::make_shared<Counts>();
};
#endif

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
        // The handler's own poll, that drops what waited before the press, is the first.
        polledBeforeRequest = test::waitUntil([&] { return link.getStrCount(9) >= 2; }, 3s);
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
            test::waitUntil([&] { return link.getStrCount(6) != before; }, 3s);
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
    ReaderThreadsLink watched(link);
    EXPECT_FALSE(requestConfiguration(
        estado, watched, [] { return StrToInt("5"); }, 50ms));

    EXPECT_FALSE(estado.LeituraAtiva.load());
    EXPECT_EQ(estado.BufResposta.count(), 181);
    EXPECT_GT(link.getStrCount(5), 0u);
    // The reader's thread has ended by the time the request returns, not merely stopped
    // polling for now.
    EXPECT_EQ(watched.started(), 1);
    EXPECT_EQ(watched.ended(), watched.started());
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
