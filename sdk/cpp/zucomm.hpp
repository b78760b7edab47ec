// A header-only C++ wrapper over the C API of zucomm.h: the link opened for as long as a Link
// object lives, texts as std::string, commands answering true or false.
//
// The library holds one link per process: keep one Link at a time (a second one finds the link
// open and succeeds, and the first of them to go closes it for both). Every member is
// thread-safe and returns at once, as the C function it calls. Texts are single bytes
// (Windows-1252 on the terminal's side), passed through unchanged. C++17 or later.
#pragma once

#include <zucomm.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zucomm {

// The bytes of a counted text.
inline std::string toString(const ZuText& text) {
    return std::string(reinterpret_cast<const char*>(text) + 1, text[0]);
}

// The link could not open (ConfigZu returned 0).
class OpenError : public std::runtime_error {
public:
    OpenError()
        : std::runtime_error(
              "zucomm: the link could not open: the port (ZUCOMM_PORT, default 1001) is taken "
              "or not allowed, or ZUCOMM_PORT or ZUCOMM_BIND cannot be read") {}
};

class Link {
public:
    // ConfigZu(0, 0); throws OpenError when the link cannot listen.
    Link() {
        if (ConfigZu(0, 0) == 0) throw OpenError();
    }
    // ZuClose: every connection dropped, with the keys and bytes still waiting.
    ~Link() { ZuClose(); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // ZuNterm: the number of slots (ZUCOMM_SLOTS).
    int slots() const { return ZuNterm(); }
    // ZuPorta: the port the link listens on, as decimal text.
    std::string port() const {
        return text([](ZuText out) { ZuPorta(out); });
    }
    // ZuATVInfo: the number of connected terminals, as decimal text.
    std::string active() const {
        return text([](ZuText out) { ZuATVInfo(out); });
    }
    // ZuIPInfo: the address of the slot's terminal; empty for a free slot or one in grace.
    std::string address(uint8_t slot) const {
        return text([slot](ZuText out) { ZuIPInfo(out, slot); });
    }
    // ZuIDInfo: the number of the slot's terminal as decimal text (also in grace); empty for a
    // free slot.
    std::string number(uint8_t slot) const {
        return text([slot](ZuText out) { ZuIDInfo(out, slot); });
    }

    // ZuGet: the terminal's next key code; 0 when none waits.
    uint8_t key(uint8_t t) const { return ZuGet(t); }
    // ZuGetStr: up to 255 bytes received from the terminal; empty when none.
    std::string received(uint8_t t) const {
        return text([t](ZuText out) { ZuGetStr(out, t); });
    }

    // The commands: true when the frames were queued for a connected terminal.
    bool showChar(uint8_t t, char c) const {
        return ZuExibirCaracter(t, static_cast<uint8_t>(c)) != 0;
    }
    // ZuExibirTexto takes a NUL-terminated text: a text holding a zero byte is refused.
    bool showText(int32_t T, const std::string& text) const {
        if (text.find('\0') != std::string::npos)
            throw std::invalid_argument("zucomm: a display text cannot hold a zero byte");
        return ZuExibirTexto(T, text.c_str()) != 0;
    }
    bool clearDisplay(int32_t T) const { return ZuApagarTela(T) != 0; }
    // Zero-based line and column.
    bool moveCursor(int32_t T, int32_t line, int32_t column) const {
        return ZuPosicao(T, line, column) != 0;
    }
    bool openSerial(int32_t T, int32_t mode = 0) const { return ZuAbreSerial(T, mode) != 0; }
    bool closeSerial(int32_t T, int32_t mode = 0) const { return ZuFechaSerial(T, mode) != 0; }
    bool sendSerial(int32_t T, std::string_view bytes) const {
        return ZuSerial(T, data(bytes), size(bytes)) != 0;
    }
    bool print(int32_t T, char c) const { return ZuPrint(T, static_cast<uint8_t>(c)) != 0; }
    // 51 switches the actuation output on, 48 off.
    bool actuate(int32_t T, int32_t code) const { return ZuAciona(T, code) != 0; }
    // ZuGset: the record then arrives through received().
    bool requestConfig(int32_t T) const { return ZuGset(T) != 0; }
    // ZuSset, then ZuSend with the record.
    bool announceConfig(int32_t T) const { return ZuSset(T) != 0; }
    bool sendConfig(int32_t T, std::string_view bytes) const {
        return ZuSend(T, data(bytes), size(bytes)) != 0;
    }
    // ZuApagainfo: the link forgets the terminal and closes its connection; true when a slot
    // held the number.
    bool forget(int32_t T) const { return ZuApagainfo(T) != 0; }

private:
    template <class Call>
    static std::string text(Call&& call) {
        ZuText out = {};
        call(out);
        return toString(out);
    }
    static const uint8_t* data(std::string_view bytes) {
        return bytes.empty() ? nullptr : reinterpret_cast<const uint8_t*>(bytes.data());
    }
    static int32_t size(std::string_view bytes) {
        if (bytes.size() > INT32_MAX) throw std::length_error("zucomm: more than 2 GiB at once");
        return static_cast<int32_t>(bytes.size());
    }
};

}  // namespace zucomm
