/*
 * Adapts the C++ link interface to the C functions of zucomm, one library call for each operation.
 * Out texts land in a local ZuText, whose first element is the length, and are copied into a
 * std::string; in texts and byte runs become the pointer forms passed to the library. The class
 * has no fields, so every instance drives the same library functions.
 */
#include "link/ZuCommLink.h"

#include <algorithm>

#include "zucomm/zucomm.h"

namespace zu {
namespace {

// The length is read from the first element, so zero bytes inside the text survive: a count of 3
// copies text[1] to text[3].
std::string fromCounted(const ZuText text) {
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The pointer is borrowed from the view and stays good only while the caller's bytes do.
const uint8_t* bytesOf(std::string_view bytes) {
    return bytes.empty() ? nullptr : reinterpret_cast<const uint8_t*>(bytes.data());
}

// The library reads n bytes; never let a count larger than the bytes we hold through.
int32_t boundedCount(std::string_view bytes, int32_t n) {
    // Compared in 64 bits, so a size above the int32_t range cannot wrap. With 4 bytes held, n =
    // 10 gives 4, n = 2 gives 2 and n = -1 gives 0.
    return static_cast<int32_t>(std::clamp<int64_t>(n, 0, static_cast<int64_t>(bytes.size())));
}

}  // namespace

// The leading :: is needed throughout: without it the name would find the member itself and
// recurse without end.
uint8_t ZuCommLink::ConfigZu(int32_t a, int32_t b) { return ::ConfigZu(a, b); }
uint8_t ZuCommLink::ZuNterm() { return ::ZuNterm(); }
void ZuCommLink::ZuClose() { ::ZuClose(); }

std::string ZuCommLink::ZuIPInfo(uint8_t slot) {
    // Zeroed first, so the length reads 0 and the result is empty if the library writes nothing.
    ZuText out{};
    ::ZuIPInfo(out, slot);
    return fromCounted(out);
}

std::string ZuCommLink::ZuIDInfo(uint8_t slot) {
    ZuText out{};
    ::ZuIDInfo(out, slot);
    return fromCounted(out);
}

std::string ZuCommLink::ZuPorta() {
    ZuText out{};
    ::ZuPorta(out);
    return fromCounted(out);
}

std::string ZuCommLink::ZuATVInfo() {
    ZuText out{};
    ::ZuATVInfo(out);
    return fromCounted(out);
}

uint8_t ZuCommLink::ZuGet(uint8_t t) { return ::ZuGet(t); }

std::string ZuCommLink::ZuGetStr(uint8_t t) {
    ZuText out{};
    ::ZuGetStr(out, t);
    return fromCounted(out);
}

uint8_t ZuCommLink::ZuExibirCaracter(uint8_t t, uint8_t character) {
    return ::ZuExibirCaracter(t, character);
}

uint8_t ZuCommLink::ZuExibirTexto(int32_t T, std::string_view text) {
    // The library takes a NUL-terminated text, null when empty.
    const std::string copy(text.substr(0, text.find('\0')));
    // The copy adds the terminator a view need not have, and it lives only until this call
    // returns. A text that begins with a NUL goes as null too.
    return ::ZuExibirTexto(T, copy.empty() ? nullptr : copy.c_str());
}

uint8_t ZuCommLink::ZuApagarTela(int32_t T) { return ::ZuApagarTela(T); }
uint8_t ZuCommLink::ZuPosicao(int32_t T, int32_t line, int32_t column) {
    return ::ZuPosicao(T, line, column);
}
uint8_t ZuCommLink::ZuAbreSerial(int32_t T, int32_t mode) { return ::ZuAbreSerial(T, mode); }
uint8_t ZuCommLink::ZuFechaSerial(int32_t T, int32_t mode) { return ::ZuFechaSerial(T, mode); }

uint8_t ZuCommLink::ZuSerial(int32_t T, std::string_view bytes, int32_t n) {
    // An empty view goes as null with a count of 0, whatever n says.
    return ::ZuSerial(T, bytesOf(bytes), boundedCount(bytes, n));
}

uint8_t ZuCommLink::ZuPrint(int32_t T, uint8_t character) { return ::ZuPrint(T, character); }
uint8_t ZuCommLink::ZuAciona(int32_t T, int32_t code) { return ::ZuAciona(T, code); }
uint8_t ZuCommLink::ZuGset(int32_t T) { return ::ZuGset(T); }
uint8_t ZuCommLink::ZuSset(int32_t T) { return ::ZuSset(T); }

uint8_t ZuCommLink::ZuSend(int32_t T, std::string_view bytes, int32_t n) {
    return ::ZuSend(T, bytesOf(bytes), boundedCount(bytes, n));
}

uint8_t ZuCommLink::ZuApagainfo(int32_t T) { return ::ZuApagainfo(T); }

}  // namespace zu
