// Emulated terminals against the real link library, through its C API, on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FakeHost.h"
#include "emulator/ConfigRecord.h"
#include "emulator/Emulator.h"
#include "tests/support/Environment.h"
#include "tests/support/WaitUntil.h"
#include "zucomm/zucomm.h"

namespace zu::emu {
namespace {

using zu::test::setEnv;
using zu::test::unsetEnv;
using zu::test::waitUntil;

// The first byte holds the length and the text starts at the second, so no terminator is looked
// for: {2, '1', '2'} gives "12".
std::string textOf(const ZuText out) {
    return std::string(reinterpret_cast<const char*>(out + 1), out[0]);
}

// Takes a slot, counted from 0, whereas calls such as ZuGet and ZuSerial take the terminal's
// number.
std::string idInfo(uint8_t slot) {
    ZuText out;
    ZuIDInfo(out, slot);
    return textOf(out);
}

class ZuCommEndToEnd : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port. ZuPorta then tells which one, as text, and start()
    // hands it to each terminal.
    void SetUp() override {
        setEnv("ZUCOMM_PORT", "0");
        setEnv("ZUCOMM_BIND", "127.0.0.1");
        setEnv("ZUCOMM_SLOTS", "4");
        ASSERT_NE(ConfigZu(0, 0), 0);
        ZuText out;
        ZuPorta(out);
        m_port = static_cast<uint16_t>(std::stoi(textOf(out)));
    }

    // The terminals go first, so that none is left trying to reconnect once the library has
    // closed. The variables are removed so that later tests in the same process do not inherit
    // them.
    void TearDown() override {
        m_emulator.reset();
        ZuClose();
        for (const char* name : {"ZUCOMM_PORT", "ZUCOMM_BIND", "ZUCOMM_SLOTS"}) unsetEnv(name);
    }

    // Returns only after the wait for the connection, so terminals started one after the other
    // take slots in that order. The short reconnect and reboot times keep the configuration test
    // quick.
    Terminal& start(int number, Display display = Display::D16x2) {
        TerminalOptions o;
        o.number = number;
        o.display = display;
        o.port = m_port;
        o.reconnectMinMs = 20;
        o.rebootMs = 100;
        Terminal& t = m_emulator->add(o);
        EXPECT_TRUE(waitUntil([&] { return t.state() == TerminalLinkState::Connected; }));
        return t;
    }

    // ZuGetStr until `size` bytes have come, or the bound runs out.
    std::string collect(uint8_t t, size_t size) {
        // The predicate has a side effect: each poll takes what ZuGetStr hands out and appends it.
        // The result can be longer than `size`, or shorter when the wait runs out, so callers
        // compare the whole text.
        std::string all;
        waitUntil([&] {
            ZuText out;
            ZuGetStr(out, t);
            all += textOf(out);
            return all.size() >= size;
        });
        return all;
    }

    uint16_t m_port = 0;
    std::unique_ptr<Emulator> m_emulator = std::make_unique<Emulator>();
};

TEST_F(ZuCommEndToEnd, TwoTerminalsTypeAndShow) {
    Terminal& a = start(7);
    EXPECT_EQ(a.slot(), 0);
    Terminal& b = start(9, Display::D20x4);
    EXPECT_EQ(b.slot(), 1);
    EXPECT_EQ(idInfo(0), "7");
    EXPECT_EQ(idInfo(1), "9");

    // Keys, and a barcode burst, arrive through ZuGet in order, per terminal.
    a.typeKeys("12");
    b.typeBarcode("789");
    std::string fromA, fromB;
    // A 0 from ZuGet counts as no key. Each poll takes at most one key per terminal, so the five
    // keys need at least three polls.
    ASSERT_TRUE(waitUntil([&] {
        if (uint8_t k = ZuGet(7)) fromA += static_cast<char>(k);
        if (uint8_t k = ZuGet(9)) fromB += static_cast<char>(k);
        return fromA.size() == 2 && fromB.size() == 3;
    }));
    EXPECT_EQ(fromA, "12");
    EXPECT_EQ(fromB, "789");

    // Display commands reach the right display buffer.
    EXPECT_EQ(ZuExibirTexto(9, "Ol\xE1"), 1);
    EXPECT_EQ(ZuPosicao(9, 7, 39), 1);  // clamped to the last position of a 20x4
    EXPECT_EQ(ZuExibirCaracter(9, '!'), 1);
    // The '!' was sent last, so once it shows, the text sent before it can be checked without
    // another wait.
    ASSERT_TRUE(waitUntil([&] { return b.displayLines()[3].back() == '!'; }));
    EXPECT_EQ(b.displayLines()[0], "Ol\xE1                 ");
    EXPECT_EQ(a.displayLines(), std::vector<std::string>(2, std::string(16, ' ')));

    // Serial text with its line end, the scale's answer, parallel and actuation.
    const uint8_t ab[] = {'A', 'B'};
    ZuAbreSerial(7, 0);
    ZuSerial(7, ab, 2);
    ZuFechaSerial(7, 0);
    const uint8_t enq = 5;
    ZuSerial(7, &enq, 1);
    ZuPrint(7, 'P');
    ZuAciona(7, 51);
    // The byte 5 makes the emulated scale answer with 11 characters: nine of text, then CR and LF.
    EXPECT_EQ(collect(7, 11), "  1.234kg\r\n");
    // Waiting for the last two commands lets the serial log and port state below be read at once.
    EXPECT_TRUE(waitUntil([&] { return a.actuationOn() && a.parallelLog() == "P"; }));
    EXPECT_EQ(a.serialLog(), "AB\x05");
    EXPECT_FALSE(a.serialOpen());
    EXPECT_EQ(a.scaleQueries(), 1);
}

TEST_F(ZuCommEndToEnd, ConfigurationIsReadAndWrittenBack) {
    Terminal& t = start(3);
    const std::string original = t.configRecord();

    // The record comes back through the same ZuGetStr path as other input from the terminal, so
    // collect() can gather it.
    ZuGset(3);
    const std::string reply = collect(3, original.size());
    EXPECT_EQ(reply, original);

    // Save: announce, send, drop; the terminal applies it and comes back.
    std::string changed = reply;
    // The record constants count positions from 1, hence the - 1 for a string index. The values 3
    // and 1 are seen further down as Keyboard::Qwerty and Display::D40x2.
    changed[record::kTipoTeclado - 1] = 3;
    changed[record::kTipoDisplay - 1] = 1;
    changed[record::kSsid - 1] = 'Q';
    EXPECT_EQ(ZuSset(3), 1);
    EXPECT_EQ(ZuSend(3, reinterpret_cast<const uint8_t*>(changed.data()),
                     static_cast<int32_t>(changed.size())),
              1);
    ZuApagainfo(3);
    ASSERT_TRUE(waitUntil([&] { return t.configWrites() == 1; }));
    EXPECT_EQ(t.lastConfigWrite(), changed);
    // Connected alone would not do: the state could still be that of the link from before the
    // restart, so a reconnect must have been counted too.
    ASSERT_TRUE(waitUntil(
        [&] { return t.reconnects() >= 1 && t.state() == TerminalLinkState::Connected; }));
    EXPECT_EQ(t.display(), Display::D40x2);
    EXPECT_EQ(t.keyboard(), Keyboard::Qwerty);
    // The slot is asked for again because the terminal has connected anew and need not have its
    // former one.
    EXPECT_EQ(idInfo(static_cast<uint8_t>(t.slot())), "3");

    // Asking again returns the new record.
    ZuGset(3);
    EXPECT_EQ(collect(3, changed.size()), changed);
}

}  // namespace
}  // namespace zu::emu
