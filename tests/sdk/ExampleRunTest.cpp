// One example program of the developers' kit (sdk/: C++, Python, C#, Pascal), run as a user
// runs it, against an emulated terminal (zuemu) on 127.0.0.1: the example greets the terminal
// on its display, shows each key pressed there, and closes the link on Enter.
// CTest runs this program once per language, naming the example in the environment:
//   ZU_EXAMPLE          the program to start (the example itself, or its interpreter)
//   ZU_EXAMPLE_ARG      one argument for it (the script or assembly), optional
//   ZU_EXAMPLE_MISSING  set when the language's compiler or runtime was not found: why
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using zu::test::ChildProcess;
using zu::test::waitUntil;

// Long enough for an interpreter or a JIT to start on a loaded machine; a passing run takes
// far less, as every wait ends with the event it waits for.
constexpr auto kBound = 60s;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(SdkExample, GreetsTheTerminalShowsItsKeysAndClosesOnEnter) {
    if (!env("ZU_EXAMPLE_MISSING").empty()) GTEST_SKIP() << env("ZU_EXAMPLE_MISSING");
    ASSERT_FALSE(env("ZU_EXAMPLE").empty()) << "ZU_EXAMPLE names no example";

    // The link of the example listens where the system puts it, on the loopback only.
    zu::test::setEnv("ZUCOMM_PORT", "0");
    zu::test::setEnv("ZUCOMM_BIND", "127.0.0.1");
    std::vector<std::string> args;
    if (!env("ZU_EXAMPLE_ARG").empty()) args.push_back(env("ZU_EXAMPLE_ARG"));
    ChildProcess example(env("ZU_EXAMPLE"), args);

    const std::string portLine = example.nextLine(kBound);
    ASSERT_EQ(portLine.rfind("port ", 0), 0u) << portLine << example.err();
    const std::string port = portLine.substr(5);
    ASSERT_GT(std::stoi(port), 0) << portLine;

    ChildProcess zuemu(ZUEMU_PATH, {"--host", "127.0.0.1", "--port", port, "--number", "7",
                                    "--stdin", "--status"});
    ASSERT_TRUE(
        waitUntil([&] { return contains(example.out(), "terminal 7 in slot 0\n"); }, kBound))
        << example.out() << example.err() << zuemu.err();
    // The display is 16x2: zuemu prints each line between bars when the display changes.
    EXPECT_TRUE(
        waitUntil([&] { return contains(zuemu.out(), "[7] |Ola! Tecle algo |\n"); }, kBound))
        << zuemu.out();

    // A digit, then keys whose characters lie beyond ASCII, which zuemu prints as UTF-8:
    // Windows-1252's 0xE9 (as in Latin-1) and 0x80 (the euro sign, 1252's own).
    struct Key {
        std::string input;  // a line for zuemu's standard input
        std::string code;
        std::string shown;  // the display's second line
    };
    const Key keys[] = {
        {"5\n", "53", "[7] |Tecla: 5 (53)   |\n"},
        {":key 233\n", "233", "[7] |Tecla: \xC3\xA9 (233)  |\n"},
        {":key 128\n", "128", "[7] |Tecla: \xE2\x82\xAC (128)  |\n"},
    };
    for (const Key& key : keys) {
        SCOPED_TRACE(key.code);
        ASSERT_TRUE(zuemu.write(key.input));
        EXPECT_TRUE(
            waitUntil([&] { return contains(example.out(), "key " + key.code + "\n"); }, kBound))
            << example.out() << example.err();
        EXPECT_TRUE(waitUntil([&] { return contains(zuemu.out(), key.shown); }, kBound))
            << zuemu.out();
    }

    // Enter: the example closes the link and ends; the terminal loses its connection.
    ASSERT_TRUE(zuemu.write(":key 13\n"));
    EXPECT_EQ(example.waitExit(kBound), 0) << example.out() << example.err();
    EXPECT_TRUE(contains(example.out(), "key 13\nclosing\n")) << example.out();
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::string status = zuemu.err();
            const size_t connected = status.find("[7] connected, slot 0\n");
            return connected != std::string::npos &&
                   status.find("[7] connecting\n", connected) != std::string::npos;
        },
        kBound))
        << zuemu.err();
    EXPECT_EQ(example.err(), "");
}

}  // namespace
