#pragma once

#include <chrono>
#include <thread>

namespace zu {

class Link;
struct EstadoGeral;

// The configuration reply reader: polls the link for the texts of the terminal in
// TermLeitura and appends them to BufResposta until LeituraAtiva is cleared. It owns no
// data; it works only on the hand-over fields of EstadoGeral, which the requesting handler
// reads after waitFor() has returned. With a pause, it sleeps that long between two polls
// instead of polling back to back (a command-line program that must not keep a core busy).
class TSERThread {
public:
    TSERThread(EstadoGeral& estado, Link& link,
               std::chrono::microseconds pause = std::chrono::microseconds::zero());
    // A reader still running is stopped and waited for.
    ~TSERThread();
    TSERThread(const TSERThread&) = delete;
    TSERThread& operator=(const TSERThread&) = delete;

    void start();
    // Blocks until the run loop has ended (it ends once LeituraAtiva is clear).
    void waitFor();

private:
    void run();

    EstadoGeral& m_estado;
    Link& m_link;
    std::chrono::microseconds m_pause;
    std::thread m_thread;
};

}  // namespace zu
