/*
 * Collects reply texts on a separate thread. The caller sets LeituraAtiva before start(), since
 * the loop tests it first, and clears it before waitFor(), which does not clear it itself.
 */
#include "core/TSERThread.h"

#include <string>

#include "core/EstadoGeral.h"
#include "link/Link.h"

namespace zu {

TSERThread::TSERThread(EstadoGeral& estado, Link& link, std::chrono::microseconds pause)
    : m_estado(estado), m_link(link), m_pause(pause) {}

TSERThread::~TSERThread() {
    if (m_thread.joinable()) {
        // Cleared before the join, or the loop would never end and the join would block.
        m_estado.LeituraAtiva.store(false);
        m_thread.join();
    }
}

// Needs the previous thread joined: assigning over a joinable std::thread terminates the program.
void TSERThread::start() { m_thread = std::thread(&TSERThread::run, this); }

void TSERThread::waitFor() {
    if (m_thread.joinable()) m_thread.join();
}

void TSERThread::run() {
    EstadoGeral& e = m_estado;
    while (e.LeituraAtiva.load()) {
        std::string text = m_link.ZuGetStr(static_cast<uint8_t>(e.TermLeitura));
        if (text.size() > static_cast<size_t>(RegConfig::kCapacity))
            text.resize(static_cast<size_t>(RegConfig::kCapacity));
        if (!text.empty()) e.BufResposta.append(text);
        e.TamResposta = e.BufResposta.count();
        // Only signals completeness; polling and appending go on until LeituraAtiva is cleared.
        if (e.TamResposta >= RegConfig::kCompleteCount) e.RespostaCompleta.store(true);
        if (m_pause > std::chrono::microseconds::zero()) {
            std::this_thread::sleep_for(m_pause);
        } else {
            // Back to back, but let the link's own I/O thread run on a busy machine.
            std::this_thread::yield();
        }
    }
}

}  // namespace zu
