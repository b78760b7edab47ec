// A host on Windows for zucomm_wine_interop: opens the link through zucomm.dll on 127.0.0.1 at
// a port the system picks, prints it, and reports on standard output what it sees of the first
// terminal (a Linux zuemu started by the driver script): its listing, a text sent to its
// display, a key pressed on it, its leaving. Ends with 0 only when all of it happened.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/WaitUntil.h"
#include "zucomm/zucomm.h"

namespace {

using namespace std::chrono_literals;
using zu::test::waitUntil;

std::string textOf(const ZuText out) {
    return std::string(reinterpret_cast<const char*>(out + 1), out[0]);
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int fail(const std::string& why) {
    say("failed: " + why);
    ZuClose();
    return 1;
}

}  // namespace

int main() {
    ::_putenv_s("ZUCOMM_PORT", "0");
    ::_putenv_s("ZUCOMM_BIND", "127.0.0.1");
    ::_putenv_s("ZUCOMM_SLOTS", "4");
    if (ConfigZu(0, 0) == 0) return fail("the link did not open");
    ZuText out;
    ZuPorta(out);
    say("port " + textOf(out));

    std::string id, ip;
    const bool listed = waitUntil(
        [&] {
            for (int slot = 0; slot < ZuNterm(); ++slot) {
                ZuIDInfo(out, static_cast<uint8_t>(slot));
                id = textOf(out);
                ZuIPInfo(out, static_cast<uint8_t>(slot));
                ip = textOf(out);
                if (!id.empty() && !ip.empty()) return true;
            }
            return false;
        },
        60s);
    if (!listed) return fail("no terminal listed");
    say("terminal " + id + " from " + ip);
    const int terminal = std::atoi(id.c_str());

    if (ZuExibirTexto(terminal, "Ola do Windows") == 0) return fail("the text was not queued");
    say("text sent");

    uint8_t key = 0;
    if (!waitUntil([&] { return (key = ZuGet(static_cast<uint8_t>(terminal))) != 0; }, 30s))
        return fail("no key arrived");
    say("key " + std::to_string(key));

    // The driver ends the terminal once it has seen the text on its display.
    if (!waitUntil(
            [&] {
                ZuATVInfo(out);
                return textOf(out) == "0";
            },
            60s))
        return fail("the terminal did not leave");
    say("terminal gone");
    ZuClose();
    return 0;
}
