// The zuemu program as a user runs it, against a fake host on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#if !defined(_WIN32)
#include <csignal>
#endif
#include <set>

#include "FakeHost.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/WaitUntil.h"

namespace zu::emu {
namespace {

using namespace std::chrono_literals;
using proto::FrameType;
using test::FakeHost;
using zu::test::ChildProcess;
using zu::test::waitUntil;

// zuemu with its standard input, output and error on pipes.
class Zuemu : public ChildProcess {
public:
    explicit Zuemu(const std::vector<std::string>& args) : ChildProcess(ZUEMU_PATH, args) {}
    // The exit status once the program has ended within the bound; -1 otherwise.
    int exitStatus() { return waitExit(10s).value_or(-1); }
};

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

    ASSERT_TRUE(zuemu.write("7\n:barcode 789\n:key 13\n::x\n"));
    ASSERT_TRUE(waitUntil([&] { return keysOf(host, 0).size() == 7; }));
    EXPECT_EQ(keysOf(host, 0), (std::vector<std::string>{"4", "5", "7", "789", "\r", ":", "x"}));

    ASSERT_TRUE(zuemu.write(":nonsense\n"));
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
