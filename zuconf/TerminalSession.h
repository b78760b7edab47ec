#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/ConfigRequest.h"
#include "core/EstadoGeral.h"

namespace zu {
class Link;
}

namespace zu::conf {

struct ConnectedTerminal {
    int slot = 0;
    int number = 0;
    std::string address;
};

struct SessionTiming {
    std::chrono::milliseconds replyBound = kDefaultReplyBound;  // as the configuration tab
    std::chrono::milliseconds poll{20};  // between two looks at the slots while waiting
    // Between two looks for a reply's bytes: short against a reply's way over the network,
    // long enough that waiting costs no processor time to speak of.
    std::chrono::microseconds replyPoll{1000};
};

// One program run's conversation with terminals over a link that is already open: who is
// connected, and a record read or written the way the configuration tab reads and writes it.
class TerminalSession {
public:
    using Clock = std::chrono::steady_clock;

    TerminalSession(Link& link, SessionTiming timing);

    // The terminals that hold a slot over a live connection, by slot.
    std::vector<ConnectedTerminal> connected();
    std::optional<ConnectedTerminal> find(int number);
    // Waits until every one of the numbers is connected or the deadline passes; returns the
    // numbers still missing.
    std::vector<int> waitFor(const std::vector<int>& numbers, Clock::time_point deadline);

    // "Pedir Configuração Atual": the same request, reader and bound. The record's bytes, or
    // nullopt when no complete reply came.
    std::optional<std::string> readRecord(int number);

    // "Salvar Nova Configuração": the announce, the record and the release of the terminal,
    // which then restarts with the record. False when the link could not hand the announce or
    // the record to a connected terminal (it was gone or went away).
    bool writeRecord(int number, const std::string& record);

private:
    Link& m_link;
    SessionTiming m_timing;
    EstadoGeral m_estado;
};

}  // namespace zu::conf
