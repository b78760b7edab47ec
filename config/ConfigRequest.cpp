#include "config/ConfigRequest.h"

#include <thread>

#include "app/core/EstadoGeral.h"
#include "config/TSERThread.h"
#include "link/Link.h"

namespace zu {
namespace {

bool waitForCompleteReply(const EstadoGeral& estado, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!estado.RespostaCompleta.load()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

bool requestConfiguration(EstadoGeral& estado, Link& link,
                          const std::function<int32_t()>& terminalNumber,
                          std::chrono::milliseconds bound) {
    estado.RespostaCompleta.store(false);
    estado.TermLeitura = terminalNumber();
    estado.TamResposta = 0;
    estado.BufResposta.empty();
    estado.LeituraAtiva.store(true);

    // Started before the request goes out, so no byte of the reply is missed. Should
    // anything below throw, the reader's destructor stops it and waits for it.
    TSERThread reader(estado, link);
    reader.start();
    link.ZuGset(terminalNumber());

    const bool complete = waitForCompleteReply(estado, bound);
    if (complete) estado.RespostaCompleta.store(false);
    estado.LeituraAtiva.store(false);
    reader.waitFor();
    return complete;
}

}  // namespace zu
