#pragma once

#include <thread>

namespace zu {

class Link;
struct EstadoGeral;

// The configuration reply reader: polls the link for the texts of the terminal in
// TermLeitura and appends them to BufResposta until LeituraAtiva is cleared. It owns no
// data; it works only on the hand-over fields of EstadoGeral, which the requesting handler
// reads after waitFor() has returned.
class TSERThread {
public:
    TSERThread(EstadoGeral& estado, Link& link);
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
    std::thread m_thread;
};

}  // namespace zu
