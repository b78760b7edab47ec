#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zu {

// The 22 terminal link operations as the service tool's handlers call them.
// Texts are byte strings (Windows-1252): out texts come back as std::string, in texts go
// as std::string_view. Results mirror the C library: only ConfigZu, ZuNterm and ZuGet are
// ever tested by callers.
class Link {
public:
    virtual ~Link() = default;

    virtual uint8_t ConfigZu(int32_t a, int32_t b) = 0;
    virtual uint8_t ZuNterm() = 0;
    virtual void ZuClose() = 0;

    virtual std::string ZuIPInfo(uint8_t slot) = 0;
    virtual std::string ZuIDInfo(uint8_t slot) = 0;
    virtual std::string ZuPorta() = 0;
    virtual std::string ZuATVInfo() = 0;

    virtual uint8_t ZuGet(uint8_t t) = 0;
    virtual std::string ZuGetStr(uint8_t t) = 0;

    virtual uint8_t ZuExibirCaracter(uint8_t t, uint8_t character) = 0;
    virtual uint8_t ZuExibirTexto(int32_t T, std::string_view text) = 0;
    virtual uint8_t ZuApagarTela(int32_t T) = 0;
    virtual uint8_t ZuPosicao(int32_t T, int32_t line, int32_t column) = 0;
    virtual uint8_t ZuAbreSerial(int32_t T, int32_t mode) = 0;
    virtual uint8_t ZuFechaSerial(int32_t T, int32_t mode) = 0;
    virtual uint8_t ZuSerial(int32_t T, std::string_view bytes, int32_t n) = 0;
    virtual uint8_t ZuPrint(int32_t T, uint8_t character) = 0;
    virtual uint8_t ZuAciona(int32_t T, int32_t code) = 0;
    virtual uint8_t ZuGset(int32_t T) = 0;
    virtual uint8_t ZuSset(int32_t T) = 0;
    virtual uint8_t ZuSend(int32_t T, std::string_view bytes, int32_t n) = 0;
    virtual uint8_t ZuApagainfo(int32_t T) = 0;
};

}  // namespace zu
