/*
 * Relays a link's calls to the link given at construction, with arguments and results unchanged,
 * so that a subclass can step in at single points. It keeps no state but the reference. Only calls
 * made through this object meet a subclass's override: when the wrapped link calls its own
 * methods, they run directly on that link.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/Link.h"

namespace zu::test {

// A link that passes every operation on to another one: a test overrides the few it watches
// or holds back and leaves the rest as they are.
class ForwardingLink : public Link {
public:
    // Stores the reference without calling the link or taking ownership, so the wrapped link must
    // outlive this object.
    explicit ForwardingLink(Link& link) : m_link(link) {}

    uint8_t ConfigZu(int32_t a, int32_t b) override { return m_link.ConfigZu(a, b); }
    uint8_t ZuNterm() override { return m_link.ZuNterm(); }
    void ZuClose() override { m_link.ZuClose(); }
    std::string ZuIPInfo(uint8_t slot) override { return m_link.ZuIPInfo(slot); }
    std::string ZuIDInfo(uint8_t slot) override { return m_link.ZuIDInfo(slot); }
    std::string ZuPorta() override { return m_link.ZuPorta(); }
    std::string ZuATVInfo() override { return m_link.ZuATVInfo(); }
    uint8_t ZuGet(uint8_t t) override { return m_link.ZuGet(t); }
    std::string ZuGetStr(uint8_t t) override { return m_link.ZuGetStr(t); }
    uint8_t ZuExibirCaracter(uint8_t t, uint8_t c) override {
        return m_link.ZuExibirCaracter(t, c);
    }
    // The view goes on without a copy: an override that holds the text back beyond the call has to
    // copy the characters first.
    uint8_t ZuExibirTexto(int32_t T, std::string_view text) override {
        return m_link.ZuExibirTexto(T, text);
    }
    uint8_t ZuApagarTela(int32_t T) override { return m_link.ZuApagarTela(T); }
    uint8_t ZuPosicao(int32_t T, int32_t l, int32_t c) override {
        return m_link.ZuPosicao(T, l, c);
    }
    uint8_t ZuAbreSerial(int32_t T, int32_t mode) override { return m_link.ZuAbreSerial(T, mode); }
    uint8_t ZuFechaSerial(int32_t T, int32_t mode) override {
        return m_link.ZuFechaSerial(T, mode);
    }
    uint8_t ZuSerial(int32_t T, std::string_view b, int32_t n) override {
        return m_link.ZuSerial(T, b, n);
    }
    uint8_t ZuPrint(int32_t T, uint8_t c) override { return m_link.ZuPrint(T, c); }
    uint8_t ZuAciona(int32_t T, int32_t code) override { return m_link.ZuAciona(T, code); }
    uint8_t ZuGset(int32_t T) override { return m_link.ZuGset(T); }
    uint8_t ZuSset(int32_t T) override { return m_link.ZuSset(T); }
    uint8_t ZuSend(int32_t T, std::string_view b, int32_t n) override {
        return m_link.ZuSend(T, b, n);
    }
    uint8_t ZuApagainfo(int32_t T) override { return m_link.ZuApagainfo(T); }

protected:
    // Protected, so an override can do its own work and still reach the wrapped link.
    Link& m_link;
};

}  // namespace zu::test
