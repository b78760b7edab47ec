#include "tests/support/FakeLink.h"

#include <sstream>

namespace zu {

std::string LinkCall::str() const {
    std::ostringstream out;
    out << op << '(';
    bool first = true;
    auto sep = [&] {
        if (!first) out << ", ";
        first = false;
    };
    // Byte-carrying operations put their bytes after the terminal number, as in the C API.
    size_t i = 0;
    if (hasBytes && !args.empty()) {
        sep();
        out << args[i++];
    }
    if (hasBytes) {
        sep();
        out << '"';
        for (unsigned char c : bytes) {
            if (c >= 32 && c < 127 && c != '"' && c != '\\') {
                out << c;
            } else {
                out << "\\x" << std::hex << int(c) << std::dec;
            }
        }
        out << '"';
    }
    for (; i < args.size(); ++i) {
        sep();
        out << args[i];
    }
    out << ')';
    return out.str();
}

void FakeLink::setConfigResult(uint8_t result) {
    std::lock_guard lock(m_mutex);
    m_configResult = result;
}

void FakeLink::setNterm(uint8_t n) {
    std::lock_guard lock(m_mutex);
    m_nterm = n;
}

void FakeLink::setSlot(uint8_t slot, std::string ip, std::string id) {
    std::lock_guard lock(m_mutex);
    m_slots[slot] = {std::move(ip), std::move(id)};
}

void FakeLink::setPorta(std::string text) {
    std::lock_guard lock(m_mutex);
    m_porta = std::move(text);
}

void FakeLink::setAtv(std::string text) {
    std::lock_guard lock(m_mutex);
    m_atv = std::move(text);
}

void FakeLink::queueKeys(uint8_t t, const std::vector<uint8_t>& keys) {
    std::lock_guard lock(m_mutex);
    m_keys[t].insert(m_keys[t].end(), keys.begin(), keys.end());
}

void FakeLink::queueChunks(uint8_t t, const std::vector<std::string>& chunks) {
    std::lock_guard lock(m_mutex);
    m_chunks[t].insert(m_chunks[t].end(), chunks.begin(), chunks.end());
}

void FakeLink::onCall(std::function<void(const LinkCall&)> hook) {
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

std::vector<LinkCall> FakeLink::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<LinkCall> FakeLink::calls(const std::string& op) const {
    std::lock_guard lock(m_mutex);
    std::vector<LinkCall> out;
    for (const auto& c : m_calls) {
        if (c.op == op) out.push_back(c);
    }
    return out;
}

std::vector<std::string> FakeLink::callNames() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& c : m_calls) out.push_back(c.op);
    return out;
}

void FakeLink::clearCalls() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
    m_getStrCount.clear();
}

size_t FakeLink::getStrCount(uint8_t t) const {
    std::lock_guard lock(m_mutex);
    auto it = m_getStrCount.find(t);
    return it == m_getStrCount.end() ? 0 : it->second;
}

void FakeLink::record(const LinkCall& call) {
    std::function<void(const LinkCall&)> hook;
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(call);
        hook = m_hook;
    }
    if (hook) hook(call);
}

namespace {
LinkCall numeric(std::string op, std::vector<int64_t> args) {
    return LinkCall{std::move(op), std::move(args), {}, false};
}
LinkCall withBytes(std::string op, std::vector<int64_t> args, std::string_view bytes) {
    return LinkCall{std::move(op), std::move(args), std::string(bytes), true};
}
}  // namespace

uint8_t FakeLink::ConfigZu(int32_t a, int32_t b) {
    record(numeric("ConfigZu", {a, b}));
    std::lock_guard lock(m_mutex);
    return m_configResult;
}

uint8_t FakeLink::ZuNterm() {
    record(numeric("ZuNterm", {}));
    std::lock_guard lock(m_mutex);
    return m_nterm;
}

void FakeLink::ZuClose() { record(numeric("ZuClose", {})); }

std::string FakeLink::ZuIPInfo(uint8_t slot) {
    record(numeric("ZuIPInfo", {slot}));
    std::lock_guard lock(m_mutex);
    auto it = m_slots.find(slot);
    return it == m_slots.end() ? std::string() : it->second.first;
}

std::string FakeLink::ZuIDInfo(uint8_t slot) {
    record(numeric("ZuIDInfo", {slot}));
    std::lock_guard lock(m_mutex);
    auto it = m_slots.find(slot);
    return it == m_slots.end() ? std::string() : it->second.second;
}

std::string FakeLink::ZuPorta() {
    record(numeric("ZuPorta", {}));
    std::lock_guard lock(m_mutex);
    return m_porta;
}

std::string FakeLink::ZuATVInfo() {
    record(numeric("ZuATVInfo", {}));
    std::lock_guard lock(m_mutex);
    return m_atv;
}

uint8_t FakeLink::ZuGet(uint8_t t) {
    record(numeric("ZuGet", {t}));
    std::lock_guard lock(m_mutex);
    auto& q = m_keys[t];
    if (q.empty()) return 0;
    uint8_t key = q.front();
    q.pop_front();
    return key;
}

std::string FakeLink::ZuGetStr(uint8_t t) {
    std::lock_guard lock(m_mutex);
    ++m_getStrCount[t];
    auto& q = m_chunks[t];
    if (q.empty()) return {};
    std::string chunk = std::move(q.front());
    q.pop_front();
    if (chunk.size() > 255) chunk.resize(255);  // a counted text holds at most 255 bytes
    return chunk;
}

uint8_t FakeLink::ZuExibirCaracter(uint8_t t, uint8_t character) {
    record(numeric("ZuExibirCaracter", {t, character}));
    return 1;
}

uint8_t FakeLink::ZuExibirTexto(int32_t T, std::string_view text) {
    record(withBytes("ZuExibirTexto", {T}, text));
    return 1;
}

uint8_t FakeLink::ZuApagarTela(int32_t T) {
    record(numeric("ZuApagarTela", {T}));
    return 1;
}

uint8_t FakeLink::ZuPosicao(int32_t T, int32_t line, int32_t column) {
    record(numeric("ZuPosicao", {T, line, column}));
    return 1;
}

uint8_t FakeLink::ZuAbreSerial(int32_t T, int32_t mode) {
    record(numeric("ZuAbreSerial", {T, mode}));
    return 1;
}

uint8_t FakeLink::ZuFechaSerial(int32_t T, int32_t mode) {
    record(numeric("ZuFechaSerial", {T, mode}));
    return 1;
}

uint8_t FakeLink::ZuSerial(int32_t T, std::string_view bytes, int32_t n) {
    record(withBytes("ZuSerial", {T, n}, bytes));
    return 1;
}

uint8_t FakeLink::ZuPrint(int32_t T, uint8_t character) {
    record(numeric("ZuPrint", {T, character}));
    return 1;
}

uint8_t FakeLink::ZuAciona(int32_t T, int32_t code) {
    record(numeric("ZuAciona", {T, code}));
    return 1;
}

uint8_t FakeLink::ZuGset(int32_t T) {
    record(numeric("ZuGset", {T}));
    return 1;
}

uint8_t FakeLink::ZuSset(int32_t T) {
    record(numeric("ZuSset", {T}));
    return 1;
}

uint8_t FakeLink::ZuSend(int32_t T, std::string_view bytes, int32_t n) {
    record(withBytes("ZuSend", {T, n}, bytes));
    return 1;
}

uint8_t FakeLink::ZuApagainfo(int32_t T) {
    record(numeric("ZuApagainfo", {T}));
    return 1;
}

}  // namespace zu
