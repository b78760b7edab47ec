#pragma once

#include "core/EstadoGeral.h"

namespace zu {

// The one-second housekeeping tick: resumes the terminal list five ticks after a
// configuration save paused it, and makes a firmware upload's result due 22 ticks after it
// started. It never resets a counter; the save and the upgrade do.
void Timer3Timer(EstadoGeral& estado);

}  // namespace zu
