#include "core/Housekeeping.h"

namespace zu {

void Timer3Timer(EstadoGeral& estado) {
    if (!estado.MonitorAtivo) {
        ++estado.ContPausa;
        estado.UltimoIP.clear();
        estado.UltimoID.clear();
    }
    // Both tests run at every tick, whatever the steps before them did.
    if (estado.ContPausa >= kTicksListPausedAfterSave) estado.MonitorAtivo = true;
    if (estado.EstadoUpgrade == UpgradeState::Waiting) ++estado.ContUpgrade;
    if (estado.ContUpgrade >= kTicksUntilUpgradeResult)
        estado.EstadoUpgrade = UpgradeState::ResultDue;
}

}  // namespace zu
