#pragma once

#include <QString>
#include <atomic>
#include <cstdint>

#include "core/RegConfig.h"

namespace zu {

// Phase of a firmware upgrade: the upgrade starts waiting for the TFTP client, the
// housekeeping tick makes the result due, the result check goes back to idle.
enum class UpgradeState : int32_t { Idle = 0, Waiting = 1, ResultDue = 2 };

// The state shared by the main window's handlers, alive from start-up to exit.
// Only the event thread touches it, except the reader hand-over fields (last block).
struct EstadoGeral {
    uint8_t NTerm = 0;          // slots reported by ZuNterm when the link opened
    bool TermAutoSel = false;   // VCon was filled automatically since the last start press
    bool MonitorAtivo = false;  // the terminal list refresh may fill the list
    int32_t ContPausa = 0;      // housekeeping ticks while MonitorAtivo is false
    UpgradeState EstadoUpgrade = UpgradeState::Idle;  // phase of a firmware upgrade
    int32_t ContUpgrade = 0;  // housekeeping ticks while EstadoUpgrade is Waiting
    QString UltimoIP;         // IP text of the slot the refresh visited last
    QString UltimoID;         // terminal-number text of that slot
    RegConfig ConfigAtual;    // working copy of the last configuration received

    // Reader hand-over fields: written before the reader starts, read after it ends,
    // except the two atomic flags.
    RegConfig BufResposta;
    int32_t TamResposta = 0;
    std::atomic<bool> RespostaCompleta{false};
    std::atomic<bool> LeituraAtiva{false};
    int32_t TermLeitura = 0;
};

}  // namespace zu
