#pragma once

#include "emulator/CliOptions.h"

namespace zu::emu {

// --config's file read into the terminals' options (nothing when no file was given); the
// size is checked where the terminal starts. Throws std::invalid_argument, with the message
// for the user, when the file cannot be read.
void readRecordFile(CliOptions& options);

}  // namespace zu::emu
