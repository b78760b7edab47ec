#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "link/Link.h"

namespace zu {

// One recorded link call: the operation's name, its numeric arguments in order, and
// its byte argument (text or bytes) when it has one.
struct LinkCall {
    std::string op;
    std::vector<int64_t> args;
    std::string bytes;
    bool hasBytes = false;

    // Readable form for test failures, e.g. ZuSerial(3, "AB", 2).
    std::string str() const;
    bool operator==(const LinkCall&) const = default;
};

// A scripted, recording Link for handler tests. Thread-safe: the configuration reply
// reader calls ZuGetStr from its own thread. ZuGetStr calls are counted per terminal
// (not recorded one by one, because the reader polls in a tight loop).
class FakeLink final : public Link {
public:
    // --- scripting ---
    void setConfigResult(uint8_t result);
    void setNterm(uint8_t n);
    void setSlot(uint8_t slot, std::string ip, std::string id);
    void setPorta(std::string text);
    void setAtv(std::string text);
    void queueKeys(uint8_t t, const std::vector<uint8_t>& keys);
    // Each chunk is what one ZuGetStr call returns (at most 255 bytes reach the caller).
    void queueChunks(uint8_t t, const std::vector<std::string>& chunks);
    // Runs after every recorded call, outside the fake's lock (may script more).
    void onCall(std::function<void(const LinkCall&)> hook);

    // --- inspection ---
    std::vector<LinkCall> calls() const;
    std::vector<LinkCall> calls(const std::string& op) const;
    std::vector<std::string> callNames() const;
    void clearCalls();
    size_t getStrCount(uint8_t t) const;

    // --- Link ---
    uint8_t ConfigZu(int32_t a, int32_t b) override;
    uint8_t ZuNterm() override;
    void ZuClose() override;
    std::string ZuIPInfo(uint8_t slot) override;
    std::string ZuIDInfo(uint8_t slot) override;
    std::string ZuPorta() override;
    std::string ZuATVInfo() override;
    uint8_t ZuGet(uint8_t t) override;
    std::string ZuGetStr(uint8_t t) override;
    uint8_t ZuExibirCaracter(uint8_t t, uint8_t character) override;
    uint8_t ZuExibirTexto(int32_t T, std::string_view text) override;
    uint8_t ZuApagarTela(int32_t T) override;
    uint8_t ZuPosicao(int32_t T, int32_t line, int32_t column) override;
    uint8_t ZuAbreSerial(int32_t T, int32_t mode) override;
    uint8_t ZuFechaSerial(int32_t T, int32_t mode) override;
    uint8_t ZuSerial(int32_t T, std::string_view bytes, int32_t n) override;
    uint8_t ZuPrint(int32_t T, uint8_t character) override;
    uint8_t ZuAciona(int32_t T, int32_t code) override;
    uint8_t ZuGset(int32_t T) override;
    uint8_t ZuSset(int32_t T) override;
    uint8_t ZuSend(int32_t T, std::string_view bytes, int32_t n) override;
    uint8_t ZuApagainfo(int32_t T) override;

private:
    void record(const LinkCall& call);

    mutable std::mutex m_mutex;
    std::vector<LinkCall> m_calls;
    std::function<void(const LinkCall&)> m_hook;
    uint8_t m_configResult = 1;
    uint8_t m_nterm = 0;
    std::map<uint8_t, std::pair<std::string, std::string>> m_slots;
    std::string m_porta = "1001";
    std::string m_atv = "0";
    std::map<uint8_t, std::deque<uint8_t>> m_keys;
    std::map<uint8_t, std::deque<std::string>> m_chunks;
    std::map<uint8_t, size_t> m_getStrCount;
};

}  // namespace zu
