#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "protocol/Frame.h"
#include "protocol/Payloads.h"
#include "tests/support/Environment.h"
#include "tests/support/TestPeer.h"
#include "tests/support/WaitUntil.h"
#include "zucomm/zucomm.h"

namespace zu::test {

// Out-text helpers: the counted text as a std::string.
inline std::string textOf(const ZuText out) {
    return std::string(reinterpret_cast<const char*>(out + 1), out[0]);
}

inline std::string ipInfo(uint8_t slot) {
    ZuText out;
    out[0] = 99;  // an unemptied variable: the call must replace it
    ZuIPInfo(out, slot);
    return textOf(out);
}

inline std::string idInfo(uint8_t slot) {
    ZuText out;
    out[0] = 99;
    ZuIDInfo(out, slot);
    return textOf(out);
}

inline std::string porta() {
    ZuText out;
    out[0] = 99;
    ZuPorta(out);
    return textOf(out);
}

inline std::string atvInfo() {
    ZuText out;
    out[0] = 99;
    ZuATVInfo(out);
    return textOf(out);
}

inline std::string getStr(uint8_t t) {
    ZuText out;
    out[0] = 99;
    ZuGetStr(out, t);
    return textOf(out);
}

// Settings of one test's link; nullptr leaves the setting unset.
struct LinkOptions {
    const char* slots = "4";
    const char* helloMs = nullptr;
    const char* heartbeatMs = nullptr;
    const char* graceMs = nullptr;
    const char* rebindMs = nullptr;
    const char* slotsPerAddress = nullptr;
};

// Opens the link on 127.0.0.1 at a port the system assigns; closes it after each test.
class LinkTest : public ::testing::Test {
protected:
    using Options = LinkOptions;

    void TearDown() override {
        ZuClose();
        for (const char* name : {"ZUCOMM_PORT", "ZUCOMM_BIND", "ZUCOMM_SLOTS", "ZUCOMM_HELLO_MS",
                                 "ZUCOMM_HEARTBEAT_MS", "ZUCOMM_GRACE_MS", "ZUCOMM_REBIND_MS",
                                 "ZUCOMM_SLOTS_PER_ADDRESS"})
            unsetEnv(name);
    }

    static void setOrUnset(const char* name, const char* value) {
        if (value)
            setEnv(name, value);
        else
            unsetEnv(name);
    }

    void open(Options options = {}) {
        setEnv("ZUCOMM_PORT", "0");
        setEnv("ZUCOMM_BIND", "127.0.0.1");
        setOrUnset("ZUCOMM_SLOTS", options.slots);
        setOrUnset("ZUCOMM_HELLO_MS", options.helloMs);
        setOrUnset("ZUCOMM_HEARTBEAT_MS", options.heartbeatMs);
        setOrUnset("ZUCOMM_GRACE_MS", options.graceMs);
        setOrUnset("ZUCOMM_REBIND_MS", options.rebindMs);
        setOrUnset("ZUCOMM_SLOTS_PER_ADDRESS", options.slotsPerAddress);
        ASSERT_NE(ConfigZu(0, 0), 0);
        m_port = static_cast<uint16_t>(std::stoi(porta()));
        ASSERT_NE(m_port, 0);
    }

    // Connects the peer as the terminal; the slot the host welcomed it into, or -1.
    int join(TestPeer& peer, uint8_t terminal, const char* localIp = nullptr) {
        if (!peer.connect(m_port, localIp) || !peer.sendHello(terminal)) return -1;
        const auto frame = peer.nextFrame();
        if (!frame || frame->type != proto::FrameType::Welcome) return -1;
        const auto welcome = proto::parseWelcome(frame->payload);
        if (!welcome || welcome->version != proto::kVersion) return -1;
        return welcome->slot;
    }

    // The REFUSE reason the host answers the hello with, or -1 for anything else.
    int refusal(TestPeer& peer) {
        const auto frame = peer.nextFrame();
        if (!frame || frame->type != proto::FrameType::Refuse) return -1;
        return proto::parseRefuse(frame->payload).value_or(-1);
    }

    // True when a key from the peer reaches ZuGet and a display command reaches the peer.
    bool stillWorks(TestPeer& peer, uint8_t terminal, char key = 'w') {
        if (!peer.sendKeys(std::string(1, key))) return false;
        if (!waitUntil([&] { return ZuGet(terminal) == static_cast<uint8_t>(key); })) return false;
        if (ZuApagarTela(terminal) != 1) return false;
        const auto frame = peer.nextFrame();
        return frame && frame->type == proto::FrameType::DisplayClear;
    }

    uint16_t m_port = 0;
};

}  // namespace zu::test
