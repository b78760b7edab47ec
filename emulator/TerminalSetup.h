#pragma once

#include "emulator/CliOptions.h"
#include "emulator/Emulator.h"

namespace zu::emu {

// Terminal `index` (0 for the first) of the command line added to the emulator: number N +
// index, the scale's weight, and the keys and barcodes it starts with. Throws
// std::invalid_argument for terminal options the emulator does not take.
Terminal& addTerminal(Emulator& emulator, const CliOptions& options, int index);

}  // namespace zu::emu
