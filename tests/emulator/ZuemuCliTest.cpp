// The zuemu program as a user runs it, against a fake host on 127.0.0.1.
#if defined(_WIN32)
#include "tests/emulator/WindowsChild.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <set>

#include "FakeHost.h"
#include "tests/support/WaitUntil.h"

namespace zu::emu {
namespace {

using proto::FrameType;
using test::FakeHost;
using zu::test::waitUntil;

#if defined(_WIN32)
// zuemu with its standard input, output and error on pipes.
class Zuemu {
public:
    explicit Zuemu(const std::vector<std::string>& args) : m_child(ZUEMU_PATH, args) {}

    void write(const std::string& text) { ASSERT_TRUE(m_child.write(text)); }
    void closeInput() { m_child.closeInput(); }

    const std::string& out() { return m_out = m_child.out(); }
    const std::string& err() { return m_err = m_child.err(); }

    // The exit status once the program has ended within the bound; -1 otherwise.
    int exitStatus() { return m_child.waitExit(std::chrono::seconds(10)).value_or(-1); }

private:
    zu::test::WindowsChild m_child;
    std::string m_out, m_err;
};
#else
// zuemu with its standard input, output and error on pipes.
class Zuemu {
public:
    explicit Zuemu(std::vector<std::string> args) {
        int in[2], out[2], err[2];
        if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        args.insert(args.begin(), ZUEMU_PATH);
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, ZUEMU_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        m_in = in[1];
        m_out = out[0];
        m_err = err[0];
        fcntl(m_out, F_SETFL, O_NONBLOCK);
        fcntl(m_err, F_SETFL, O_NONBLOCK);
        if (rc != 0) throw std::runtime_error("cannot start zuemu");
    }

    ~Zuemu() {
        closeInput();
        if (!m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        ::close(m_out);
        ::close(m_err);
    }

    void write(const std::string& text) {
        ASSERT_EQ(::write(m_in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void closeInput() {
        if (m_in >= 0) ::close(m_in);
        m_in = -1;
    }
    void signal(int number) { kill(m_pid, number); }

    const std::string& out() { return drain(m_out, m_outText); }
    const std::string& err() { return drain(m_err, m_errText); }

    // The exit status once the program has ended within the bound; -1 otherwise.
    int exitStatus() {
        waitUntil([&] {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            return m_exited;
        });
        return m_exited ? m_status : -1;
    }

private:
    static const std::string& drain(int fd, std::string& text) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
        return text;
    }

    pid_t m_pid = -1;
    int m_in = -1, m_out = -1, m_err = -1;
    std::string m_outText, m_errText;
    bool m_exited = false;
    int m_status = -1;
};
#endif

// The payloads of the KEYS frames: one a key press, one a barcode.
std::vector<std::string> keysOf(const FakeHost& host, int connection) {
    std::vector<std::string> keys;
    for (const auto& f : host.frames(connection))
        if (f.type == FrameType::Keys) keys.emplace_back(f.payload.begin(), f.payload.end());
    return keys;
}

TEST(ZuemuCli, TypesKeysShowsTheDisplayAndEndsWithItsInput) {
    FakeHost host;
    Zuemu zuemu({"--port", std::to_string(host.port()), "--number", "12", "--type", "45", "--stdin",
                 "--exit-at-eof"});
    ASSERT_TRUE(waitUntil([&] { return host.connections() == 1 && keysOf(host, 0).size() == 2; }));
    EXPECT_EQ(keysOf(host, 0), (std::vector<std::string>{"4", "5"}));
    EXPECT_EQ(host.frames(0).at(0).payload, (std::vector<uint8_t>{'Z', 'U', 1, 12, 0, 0}));

    host.send(0, FrameType::DisplayText, {'H', 'i', 0xE1});
    EXPECT_TRUE(waitUntil([&] {
        return zuemu.out().find("[12] |Hi\xC3\xA1             |\n") != std::string::npos;
    })) << zuemu.out();

    zuemu.write("7\n:barcode 789\n:key 13\n::x\n");
    ASSERT_TRUE(waitUntil([&] { return keysOf(host, 0).size() == 7; }));
    EXPECT_EQ(keysOf(host, 0), (std::vector<std::string>{"4", "5", "7", "789", "\r", ":", "x"}));

    zuemu.write(":nonsense\n");
    EXPECT_TRUE(waitUntil(
        [&] { return zuemu.err().find("unknown command ':nonsense'") != std::string::npos; }));
    zuemu.closeInput();
    EXPECT_EQ(zuemu.exitStatus(), 0);
    EXPECT_TRUE(waitUntil([&] { return host.ended(0); }));
}

TEST(ZuemuCli, RunsManyTerminalsAndEndsOnSigterm) {
    FakeHost host;
    Zuemu zuemu({"--port", std::to_string(host.port()), "--number", "250", "--count", "3",
                 "--print", "none", "--status"});
    ASSERT_TRUE(waitUntil([&] { return host.connections() == 3; }));
    std::set<int> numbers;
    for (int c = 0; c < 3; ++c) {
        ASSERT_TRUE(waitUntil([&] { return !host.frames(c).empty(); }));
        numbers.insert(host.frames(c).at(0).payload.at(3));
    }
    EXPECT_EQ(numbers, (std::set<int>{250, 251, 252}));
    EXPECT_TRUE(waitUntil([&] {
        return zuemu.err().find("[252] connected, slot 0") != std::string::npos;
    })) << zuemu.err();
#if !defined( \
    _WIN32)  // Windows has no SIGTERM to send: there the program ends on Ctrl+C in its console
    zuemu.signal(SIGTERM);
    EXPECT_EQ(zuemu.exitStatus(), 0);
#endif
    EXPECT_EQ(zuemu.out(), "");
}

// What the program answers on its command line alone: the usage, or a refusal that says why.
TEST(ZuemuCli, AnswersHelpAndRefusesBadArguments) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // found in standard output
        std::string err;  // found in standard error
    };
    const Case cases[] = {
        {{"-h"}, 0, "Usage: zuemu [options]", ""},
        {{"--help"}, 0, "--lcd SIZE", ""},
        {{"--number", "3", "-h"}, 0, "Usage: zuemu", ""},
        {{"--bogus"}, 2, "", "unknown option '--bogus'"},
        {{"-x"}, 2, "", "unknown option '-x'"},
        {{"--help=yes"}, 2, "", "--help takes no value"},
        {{"--lcd", "16x4"}, 2, "", "--lcd must be 16x2, 40x2 or 20x4, not '16x4'"},
        {{"--display", "16x2"}, 2, "", "the display size is set with --lcd"},
        {{"--display=20x4"}, 2, "", "the display size is set with --lcd"},
        {{"-display", ":0"}, 2, "", "the display size is set with --lcd"},
    };
    for (const auto& c : cases) {
        Zuemu zuemu(c.args);
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(zuemu.exitStatus(), c.status);
        EXPECT_NE(zuemu.out().find(c.out), std::string::npos) << zuemu.out();
        EXPECT_NE(zuemu.err().find(c.err), std::string::npos) << zuemu.err();
        if (c.status != 0) {
            EXPECT_EQ(zuemu.out(), "");
        }
    }
}

}  // namespace
}  // namespace zu::emu
