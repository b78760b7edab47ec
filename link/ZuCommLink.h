/*
 * Implements Link over the zucomm library, holding no state of its own and returning the library's
 * status bytes unchanged.
 */
#pragma once

#include "link/Link.h"

namespace zu {

// Forwards every operation to the zucomm shared library.
class ZuCommLink final : public Link {
public:
    uint8_t ConfigZu(int32_t a, int32_t b) override;
    uint8_t ZuNterm() override;
    void ZuClose() override;
    // The text comes back as an owned copy, so a later call cannot alter it.
    std::string ZuIPInfo(uint8_t slot) override;
    std::string ZuIDInfo(uint8_t slot) override;
    std::string ZuPorta() override;
    std::string ZuATVInfo() override;
    uint8_t ZuGet(uint8_t t) override;
    std::string ZuGetStr(uint8_t t) override;
    uint8_t ZuExibirCaracter(uint8_t t, uint8_t character) override;
    // The text ends at its first NUL: the bytes "AB", NUL, "C" are sent as "AB".
    uint8_t ZuExibirTexto(int32_t T, std::string_view text) override;
    uint8_t ZuApagarTela(int32_t T) override;
    uint8_t ZuPosicao(int32_t T, int32_t line, int32_t column) override;
    uint8_t ZuAbreSerial(int32_t T, int32_t mode) override;
    uint8_t ZuFechaSerial(int32_t T, int32_t mode) override;
    // n is clamped to 0..bytes.size(), so a count that is too large sends just the bytes held.
    uint8_t ZuSerial(int32_t T, std::string_view bytes, int32_t n) override;
    uint8_t ZuPrint(int32_t T, uint8_t character) override;
    uint8_t ZuAciona(int32_t T, int32_t code) override;
    uint8_t ZuGset(int32_t T) override;
    uint8_t ZuSset(int32_t T) override;
    // Clamps n in the same way as ZuSerial.
    uint8_t ZuSend(int32_t T, std::string_view bytes, int32_t n) override;
    uint8_t ZuApagainfo(int32_t T) override;
};

}  // namespace zu
