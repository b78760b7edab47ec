/*
 * Talks to terminals by polling an open link. Each question about who is connected takes a fresh
 * look at the slots through connected, so nothing is remembered between calls. Only the reply
 * buffer in m_estado is shared by successive reads.
 */
#include "zuconf/TerminalSession.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include "link/Link.h"

namespace zu::conf {

TerminalSession::TerminalSession(Link& link, SessionTiming timing)
    : m_link(link), m_timing(timing) {}

std::vector<ConnectedTerminal> TerminalSession::connected() {
    std::vector<ConnectedTerminal> out;
    const int slotCount = m_link.ZuNterm();
    for (int i = 0; i < slotCount; ++i) {
        const auto slot = static_cast<uint8_t>(i);
        std::string address = m_link.ZuIPInfo(slot);
        if (address.empty()) continue;  // free, or in grace after its connection ended
        const std::string id = m_link.ZuIDInfo(slot);
        int number = -1;
        const auto [ptr, ec] = std::from_chars(id.data(), id.data() + id.size(), number);
        // The whole identifier must be a number: "12a" stops at the "a" and is skipped, as is an
        // empty one.
        if (ec != std::errc() || ptr != id.data() + id.size()) continue;
        out.push_back({i, number, std::move(address)});
    }
    return out;
}

std::optional<ConnectedTerminal> TerminalSession::find(int number) {
    for (ConnectedTerminal& t : connected())
        if (t.number == number) return t;
    return std::nullopt;
}

std::vector<int> TerminalSession::waitFor(const std::vector<int>& numbers,
                                          Clock::time_point deadline) {
    for (;;) {
        std::vector<int> missing;
        const std::vector<ConnectedTerminal> now = connected();
        for (int n : numbers)
            if (std::none_of(now.begin(), now.end(), [n](const auto& t) { return t.number == n; }))
                missing.push_back(n);
        // The slots are looked at before the deadline is tested, so even a deadline already past
        // gets one look. The wait may overrun it by about one poll.
        if (missing.empty() || Clock::now() >= deadline) return missing;
        std::this_thread::sleep_for(m_timing.poll);
    }
}

std::optional<std::string> TerminalSession::readRecord(int number) {
    const bool complete = requestConfiguration(
        m_estado, m_link, [number] { return int32_t{number}; }, m_timing.replyBound,
        m_timing.replyPoll);
    // The buffer is copied and emptied even when the reply is incomplete, so that leftover bytes
    // do not mix with the next terminal's reply.
    std::string record = m_estado.BufResposta.content();
    m_estado.BufResposta.clear();
    if (!complete) return std::nullopt;
    return record;
}

bool TerminalSession::writeRecord(int number, const std::string& record) {
    const bool announced = m_link.ZuSset(number) != 0;
    // The record goes out only after a successful announce, but the ZuApagainfo call below runs in
    // either case and does not change the result.
    const bool sent = announced && m_link.ZuSend(number, record, int32_t(record.size())) != 0;
    m_link.ZuApagainfo(number);
    return sent;
}

}  // namespace zu::conf
