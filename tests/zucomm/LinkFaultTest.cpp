// The C API when the system fails a call inside the library: no exception leaves it, the call
// gives its failure value, nothing waiting is lost, and the next call works. The failures are
// made at the library's fault points, on the test's own thread; and on the I/O thread, where a
// failing handler closes its own connection and the link goes on.
#include <atomic>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "LinkFixture.h"
#include "zucomm/FaultPoint.h"

namespace zu::test {
namespace {

using comm::FaultPoint;

// What the hook throws: what the system throws, and something that is no std::exception.
enum class Thrown { NoMemory, SystemError, Other };

thread_local std::optional<FaultPoint> t_failAt;
thread_local Thrown t_thrown = Thrown::NoMemory;

// The I/O thread's faults: the place, what is thrown, and how many times more.
std::atomic<FaultPoint> g_ioFailAt{FaultPoint::HandleFrame};
std::atomic<Thrown> g_ioThrown{Thrown::NoMemory};
std::atomic<int> g_ioFailuresLeft{0};

void throwKind(Thrown thrown) {
    switch (thrown) {
        case Thrown::NoMemory:
            throw std::bad_alloc();
        case Thrown::SystemError:
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        case Thrown::Other:
            throw 42;
    }
}

bool takeIoFailure(FaultPoint where) {
    if (g_ioFailAt.load() != where) return false;
    int left = g_ioFailuresLeft.load();
    while (left > 0 && !g_ioFailuresLeft.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
}

void failWhereArmed(FaultPoint where) {
    if (t_failAt == where) throwKind(t_thrown);
    if (takeIoFailure(where)) throwKind(g_ioThrown.load());
}

// Makes the fault point fail on this thread while it lives.
class Failing {
public:
    explicit Failing(FaultPoint where, Thrown thrown = Thrown::NoMemory) {
        t_failAt = where;
        t_thrown = thrown;
    }
    ~Failing() { t_failAt.reset(); }
    Failing(const Failing&) = delete;
    Failing& operator=(const Failing&) = delete;
};

// One C API call and what it gave: its result, or the count of its out text (which came in
// holding 99, so an out text the call did not replace shows).
struct Call {
    const char* name;
    std::function<int()> run;
};

// The operations' own calling convention (__stdcall on 32-bit Windows) in the pointer's type.
int countOf(void(ZUCOMM_CALL* query)(ZuText, uint8_t), uint8_t argument) {
    ZuText out;
    out[0] = 99;
    query(out, argument);
    return out[0];
}

int countOf(void(ZUCOMM_CALL* query)(ZuText)) {
    ZuText out;
    out[0] = 99;
    query(out);
    return out[0];
}

constexpr uint8_t kTerminal = 7;
const uint8_t kByte = 5;

// Every operation of an open link, for terminal 7 in slot 0; each gives 0 when it fails.
std::vector<Call> everyCallOfAnOpenLink() {
    return {
        {"ZuNterm", [] { return int{ZuNterm()}; }},
        {"ZuIPInfo", [] { return countOf(ZuIPInfo, 0); }},
        {"ZuIDInfo", [] { return countOf(ZuIDInfo, 0); }},
        {"ZuPorta", [] { return countOf(ZuPorta); }},
        {"ZuATVInfo", [] { return countOf(ZuATVInfo); }},
        {"ZuGet", [] { return int{ZuGet(kTerminal)}; }},
        {"ZuGetStr", [] { return countOf(ZuGetStr, kTerminal); }},
        {"ZuExibirCaracter", [] { return int{ZuExibirCaracter(kTerminal, 'a')}; }},
        {"ZuExibirTexto", [] { return int{ZuExibirTexto(kTerminal, "texto")}; }},
        {"ZuApagarTela", [] { return int{ZuApagarTela(kTerminal)}; }},
        {"ZuPosicao", [] { return int{ZuPosicao(kTerminal, 1, 2)}; }},
        {"ZuAbreSerial", [] { return int{ZuAbreSerial(kTerminal, 0)}; }},
        {"ZuFechaSerial", [] { return int{ZuFechaSerial(kTerminal, 0)}; }},
        {"ZuSerial", [] { return int{ZuSerial(kTerminal, &kByte, 1)}; }},
        {"ZuPrint", [] { return int{ZuPrint(kTerminal, 'p')}; }},
        {"ZuAciona", [] { return int{ZuAciona(kTerminal, 51)}; }},
        {"ZuGset", [] { return int{ZuGset(kTerminal)}; }},
        {"ZuSset", [] { return int{ZuSset(kTerminal)}; }},
        {"ZuSend", [] { return int{ZuSend(kTerminal, &kByte, 1)}; }},
        {"ZuApagainfo", [] { return int{ZuApagainfo(kTerminal)}; }},
    };
}

bool sendsFrames(const std::string& name) {
    return name.rfind("ZuGet", 0) != 0 && name.find("Info") == std::string::npos &&
           name != "ZuNterm" && name != "ZuPorta";
}

const Thrown kEveryKind[] = {Thrown::NoMemory, Thrown::SystemError, Thrown::Other};

const char* nameOf(Thrown thrown) {
    switch (thrown) {
        case Thrown::NoMemory:
            return "no memory";
        case Thrown::SystemError:
            return "system error";
        case Thrown::Other:
            return "not a std::exception";
    }
    return "";
}

class LinkFaultTest : public LinkTest {
protected:
    void SetUp() override { comm::setFaultHook(&failWhereArmed); }
    void TearDown() override {
        t_failAt.reset();
        g_ioFailuresLeft = 0;
        comm::setFaultHook(nullptr);
        LinkTest::TearDown();
    }

    // Opens the link with terminal 7 in slot 0, and leaves the key 'b' and the bytes "xyz"
    // waiting: the host takes a connection's frames in order, so once the key 'a' of the
    // last frame is there, everything before it is too.
    void openWithWaitingInput(TestPeer& peer) {
        open();
        ASSERT_EQ(join(peer, kTerminal), 0);
        const uint8_t data[] = {'x', 'y', 'z'};
        ASSERT_TRUE(peer.sendData(data));
        ASSERT_TRUE(peer.sendKeys("ab"));
        ASSERT_TRUE(waitUntil([] { return ZuGet(kTerminal) == 'a'; }));
    }

    // What failed calls must have left as it was: the slot, the waiting key and bytes, and a
    // connection that got no frame from them (the first frame it gets is a later command's).
    void expectNothingChanged(TestPeer& peer) {
        EXPECT_EQ(ZuNterm(), 4);
        EXPECT_EQ(ipInfo(0), "127.0.0.1");
        EXPECT_EQ(idInfo(0), "7");
        EXPECT_EQ(atvInfo(), "1");
        EXPECT_EQ(ZuGet(kTerminal), 'b');
        EXPECT_EQ(ZuGet(kTerminal), 0);
        EXPECT_EQ(getStr(kTerminal), "xyz");
        EXPECT_TRUE(stillWorks(peer, kTerminal));
    }
};

// A lock the system refuses fails every call that reaches the slot table.
TEST_F(LinkFaultTest, EveryCallGivesItsFailureValueWhenTheTableCannotBeLocked) {
    for (const Thrown thrown : kEveryKind) {
        SCOPED_TRACE(nameOf(thrown));
        TestPeer peer;
        openWithWaitingInput(peer);
        {
            Failing failing(FaultPoint::LockTable, thrown);
            for (const Call& call : everyCallOfAnOpenLink()) {
                SCOPED_TRACE(call.name);
                EXPECT_EQ(call.run(), 0);
            }
        }
        expectNothingChanged(peer);
        ZuClose();
    }
}

// Commands whose frames cannot be handed to the I/O thread send nothing and say so; the
// queries, which hand nothing over, still answer.
TEST_F(LinkFaultTest, CommandsThatCannotHandOverTheirFramesSendNothing) {
    for (const Thrown thrown : kEveryKind) {
        SCOPED_TRACE(nameOf(thrown));
        TestPeer peer;
        openWithWaitingInput(peer);
        {
            Failing failing(FaultPoint::PostToIo, thrown);
            int commands = 0;
            for (const Call& call : everyCallOfAnOpenLink()) {
                if (!sendsFrames(call.name)) continue;
                SCOPED_TRACE(call.name);
                EXPECT_EQ(call.run(), 0);
                ++commands;
            }
            EXPECT_EQ(commands, 13);
            EXPECT_EQ(ZuNterm(), 4);
            EXPECT_EQ(idInfo(0), "7");  // ZuApagainfo failed: the slot is still held
        }
        expectNothingChanged(peer);
        ZuClose();
    }
}

// An open that fails half-way (the port open, the slots made) leaves the link closed and the
// port free: the next open takes the same port.
TEST_F(LinkFaultTest, AnOpenThatFailsLeavesTheLinkClosedAndThePortFree) {
    open();
    const std::string port = porta();
    ZuClose();
    setEnv("ZUCOMM_PORT", port.c_str());
    for (const FaultPoint where : {FaultPoint::StartIoThread, FaultPoint::LockTable}) {
        for (const Thrown thrown : kEveryKind) {
            SCOPED_TRACE(nameOf(thrown));
            SCOPED_TRACE(where == FaultPoint::StartIoThread ? "starting the I/O thread"
                                                            : "locking the table");
            {
                Failing failing(where, thrown);
                EXPECT_EQ(ConfigZu(0, 0), 0);
            }
            EXPECT_EQ(ZuNterm(), 0);
            EXPECT_EQ(porta(), "");
            ASSERT_NE(ConfigZu(0, 0), 0);
            EXPECT_EQ(porta(), port);
            TestPeer peer;
            EXPECT_EQ(join(peer, kTerminal), 0);
            EXPECT_TRUE(stillWorks(peer, kTerminal));
            ZuClose();
        }
    }
}

// A close that cannot lock the table changes nothing; the next close closes.
TEST_F(LinkFaultTest, ACloseThatFailsLeavesTheLinkOpenForTheNextClose) {
    TestPeer peer;
    openWithWaitingInput(peer);
    {
        Failing failing(FaultPoint::LockTable, Thrown::SystemError);
        ZuClose();
    }
    expectNothingChanged(peer);
    ZuClose();
    EXPECT_EQ(ZuNterm(), 0);
    EXPECT_TRUE(peer.waitClosed());
}

// A handler on the I/O thread that throws ends its own connection, not the program: the
// other terminals keep working and new ones are accepted.
TEST_F(LinkFaultTest, AThrowingHandlerOnTheIoThreadClosesOnlyItsConnection) {
    for (const Thrown thrown : kEveryKind) {
        SCOPED_TRACE(nameOf(thrown));
        open();
        TestPeer good, failing;
        ASSERT_EQ(join(good, 1), 0);
        ASSERT_EQ(join(failing, 2), 1);
        g_ioThrown = thrown;
        g_ioFailAt = FaultPoint::HandleFrame;
        g_ioFailuresLeft = 1;
        ASSERT_TRUE(failing.sendKeys("x"));
        EXPECT_TRUE(failing.waitClosed());
        EXPECT_EQ(g_ioFailuresLeft.load(), 0);
        EXPECT_TRUE(waitUntil([] { return atvInfo() == "1"; }));
        EXPECT_EQ(ZuGet(2), 0);
        EXPECT_TRUE(stillWorks(good, 1));

        // Setting up a connection just accepted fails: that one is closed, the next gets in.
        g_ioFailAt = FaultPoint::AcceptConnection;
        g_ioFailuresLeft = 1;
        TestPeer refused, next;
        ASSERT_TRUE(refused.connect(m_port));
        EXPECT_TRUE(refused.waitClosed());
        EXPECT_EQ(g_ioFailuresLeft.load(), 0);
        EXPECT_EQ(join(next, 3), 1);
        EXPECT_TRUE(stillWorks(next, 3));
        EXPECT_TRUE(stillWorks(good, 1));
        ZuClose();
    }
}

}  // namespace
}  // namespace zu::test
