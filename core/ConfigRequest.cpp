#include "core/ConfigRequest.h"

#include <thread>

#include "core/EstadoGeral.h"
#include "core/TSERThread.h"
#include "link/Link.h"

namespace zu {
namespace {

// Bytes of a whole data buffer (64 KiB) in texts of 255, and some: a terminal that keeps
// sending while we drain cannot hold the handler here.
constexpr int kMaxDrainPolls = 300;

// Takes and drops what the terminal sent before the request (a scale answer nobody read,
// for instance), so the reply the reader collects starts with the terminal's answer. The
// link's ZuGset discards such bytes too, but the reader may poll before that happens.
void dropWaitingBytes(Link& link, uint8_t terminal) {
    for (int i = 0; i < kMaxDrainPolls; ++i)
        if (link.ZuGetStr(terminal).empty()) return;
}

bool waitForCompleteReply(const EstadoGeral& estado, std::chrono::milliseconds bound,
                          std::chrono::microseconds pause) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!estado.RespostaCompleta.load()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (pause > std::chrono::microseconds::zero())
            std::this_thread::sleep_for(pause);
        else
            std::this_thread::yield();
    }
    return true;
}

}  // namespace

bool requestConfiguration(EstadoGeral& estado, Link& link,
                          const std::function<int32_t()>& terminalNumber,
                          std::chrono::milliseconds bound, std::chrono::microseconds pause) {
    estado.RespostaCompleta.store(false);
    estado.TermLeitura = terminalNumber();
    estado.TamResposta = 0;
    estado.BufResposta.clear();
    dropWaitingBytes(link, static_cast<uint8_t>(estado.TermLeitura));
    estado.LeituraAtiva.store(true);

    // Started before the request goes out, so no byte of the reply is missed. Should
    // anything below throw, the reader's destructor stops it and waits for it.
    TSERThread reader(estado, link, pause);
    reader.start();
    link.ZuGset(terminalNumber());

    const bool complete = waitForCompleteReply(estado, bound, pause);
    if (complete) estado.RespostaCompleta.store(false);
    estado.LeituraAtiva.store(false);
    reader.waitFor();
    return complete;
}

}  // namespace zu
