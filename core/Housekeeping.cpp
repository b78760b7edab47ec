#include "core/Housekeeping.h"

namespace zu {

void Timer3Timer(EstadoGeral& estado) {
    if (!estado.MonitorAtivo) {
        ++estado.ContPausa;
        estado.UltimoIP.clear();
        estado.UltimoID.clear();
    }
    if (estado.ContPausa > 4) estado.MonitorAtivo = true;
    if (estado.EstadoUpgrade == 1) ++estado.ContUpgrade;
    if (estado.ContUpgrade > 21) estado.EstadoUpgrade = 2;
}

}  // namespace zu
