#pragma once

#include <cstdint>

#include "core/EstadoGeral.h"

namespace zu {

// A configuration save pauses the terminal list; the fifth housekeeping tick after it
// resumes the list.
inline constexpr int32_t kTicksListPausedAfterSave = 5;
// A firmware upload's result is due at the 22nd housekeeping tick after the upload started.
inline constexpr int32_t kTicksUntilUpgradeResult = 22;

// The one-second housekeeping tick: resumes the terminal list kTicksListPausedAfterSave ticks
// after a configuration save paused it, and makes a firmware upload's result due
// kTicksUntilUpgradeResult ticks after it started. It never resets a counter; the save and
// the upgrade do.
void Timer3Timer(EstadoGeral& estado);

}  // namespace zu
