// Opening, closing and settings of the link; what a closed link answers.
#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#endif

#include <asio/ip/tcp.hpp>
#include <climits>

#include "LinkFixture.h"

namespace zu::test {
namespace {

void expectInert() {
    EXPECT_EQ(ZuNterm(), 0);
    EXPECT_EQ(porta(), "");
    EXPECT_EQ(atvInfo(), "");
    for (int slot : {0, 1, 255}) {
        EXPECT_EQ(ipInfo(static_cast<uint8_t>(slot)), "");
        EXPECT_EQ(idInfo(static_cast<uint8_t>(slot)), "");
    }
    EXPECT_EQ(ZuGet(0), 0);
    EXPECT_EQ(getStr(0), "");
    const uint8_t byte = 5;
    EXPECT_EQ(ZuExibirCaracter(0, 'a'), 0);
    EXPECT_EQ(ZuExibirTexto(0, "x"), 0);
    EXPECT_EQ(ZuExibirTexto(0, nullptr), 0);
    EXPECT_EQ(ZuApagarTela(0), 0);
    EXPECT_EQ(ZuPosicao(0, 1, 1), 0);
    EXPECT_EQ(ZuAbreSerial(0, 0), 0);
    EXPECT_EQ(ZuFechaSerial(0, 0), 0);
    EXPECT_EQ(ZuSerial(0, &byte, 1), 0);
    EXPECT_EQ(ZuSerial(0, nullptr, 0), 0);
    EXPECT_EQ(ZuPrint(0, 'a'), 0);
    EXPECT_EQ(ZuAciona(0, 51), 0);
    EXPECT_EQ(ZuGset(0), 0);
    EXPECT_EQ(ZuSset(0), 0);
    EXPECT_EQ(ZuSend(0, &byte, 1), 0);
    EXPECT_EQ(ZuApagainfo(0), 0);
}

TEST_F(LinkTest, ClosedLinkAnswersEverythingWithNothing) {
    ZuClose();  // before any open
    ZuClose();  // and twice in a row
    expectInert();

    open();
    TestPeer peer;
    ASSERT_EQ(join(peer, 3), 0);
    ZuClose();
    ZuClose();
    expectInert();
    EXPECT_TRUE(peer.waitClosed());
}

TEST_F(LinkTest, OpenReportsSlotsAndTheAssignedPort) {
    open({.slots = "7"});
    EXPECT_EQ(ZuNterm(), 7);
    EXPECT_EQ(porta(), std::to_string(m_port));
    EXPECT_EQ(atvInfo(), "0");
    // Opening an open link is accepted and changes nothing.
    EXPECT_NE(ConfigZu(0, 0), 0);
    EXPECT_EQ(porta(), std::to_string(m_port));
    TestPeer peer;
    EXPECT_EQ(join(peer, 1), 0);
}

// "Sair Sistema" and a new start at once: the link closed the connections itself, so they
// wait in TIME_WAIT on this side, and the same port must open again all the same.
TEST_F(LinkTest, ReopensOnTheSamePortRightAfterClosingItsConnections) {
    open();
    const std::string port = std::to_string(m_port);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TestPeer a, b;
        ASSERT_EQ(join(a, 4), 0);
        ASSERT_EQ(join(b, 5), 1);
        ZuClose();
        ASSERT_TRUE(a.waitClosed());
        ASSERT_TRUE(b.waitClosed());
        a.close();
        b.close();

        setEnv("ZUCOMM_PORT", port.c_str());
        ASSERT_NE(ConfigZu(0, 0), 0);
        EXPECT_EQ(porta(), port);
        TestPeer again;
        EXPECT_EQ(join(again, 6), 0);
        EXPECT_TRUE(stillWorks(again, 6));
    }
}

TEST_F(LinkTest, SlotCountSettingFallsBackToTheDefaultWhenUnusable) {
    struct Case {
        const char* value;
        int slots;
    };
    const Case cases[] = {{nullptr, 32}, {"", 32},    {"0", 32}, {"256", 32},  {"-1", 32},
                          {"abc", 32},   {"12x", 32}, {"1", 1},  {"255", 255}, {"40", 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        open({.slots = c.value});
        EXPECT_EQ(ZuNterm(), c.slots);
        ZuClose();
    }
}

TEST_F(LinkTest, OpenFailsWhenItCannotListen) {
    // A port somebody else listens on, with no address-sharing option of its own.
    asio::io_context io;
    asio::ip::tcp::acceptor other(io, asio::ip::tcp::v4());
    other.bind({asio::ip::make_address_v4("127.0.0.1"), 0});
    other.listen(1);
    const std::string takenPort = std::to_string(other.local_endpoint().port());

    struct Case {
        const char* port;
        const char* bind;
    };
    const Case cases[] = {
        {takenPort.c_str(), "127.0.0.1"},
        {"abc", "127.0.0.1"},
        {"65536", "127.0.0.1"},
        {"0", "300.1.1.1"},
        {"0", "localhost"},
        {"0", "192.0.2.1"},  // not an address of this machine
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.port) + " " + c.bind);
        setEnv("ZUCOMM_PORT", c.port);
        setEnv("ZUCOMM_BIND", c.bind);
        EXPECT_EQ(ConfigZu(0, 0), 0);
        expectInert();
        ZuClose();
    }
    other.close();

    // Nothing is left half open: the next open with good settings works.
    open();
    TestPeer peer;
    EXPECT_EQ(join(peer, 9), 0);
}

#if defined(_WIN32)
int openDescriptors() {
    DWORD count = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &count);
    return static_cast<int>(count);
}
#else
int openDescriptors() {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    while (dir && ::readdir(dir)) ++count;
    if (dir) ::closedir(dir);
    return count;
}
#endif

TEST_F(LinkTest, ReopensAfreshManyTimes) {
    const int descriptorsBefore = openDescriptors();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        open({.slots = "3"});
        TestPeer a, b;
        ASSERT_EQ(join(a, 10), 0);
        ASSERT_EQ(join(b, 11), 1);
        EXPECT_TRUE(stillWorks(b, 11));
        ZuClose();
        EXPECT_TRUE(a.waitClosed());
        EXPECT_TRUE(b.waitClosed());
        EXPECT_EQ(idInfo(0), "");
    }
    // Closing gives back every socket and every descriptor of the I/O machinery.
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

#if defined(__linux__)
// Every socket of the process, whoever opened it (NoInheritTest checks each way in on Windows).
TEST_F(LinkTest, SocketsAreNotInheritedByChildProcesses) {
    open();
    TestPeer peer;
    ASSERT_EQ(join(peer, 1), 0);
    int sockets = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    ASSERT_NE(dir, nullptr);
    while (dirent* entry = ::readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        char target[PATH_MAX] = {};
        const std::string path = std::string("/proc/self/fd/") + entry->d_name;
        if (::readlink(path.c_str(), target, sizeof target - 1) <= 0 ||
            std::string(target).rfind("socket:", 0) != 0)
            continue;
        ++sockets;
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "fd " << fd;
    }
    ::closedir(dir);
    EXPECT_GE(sockets, 3);  // the listener, the accepted socket, the peer
}
#endif

}  // namespace
}  // namespace zu::test
