/*
 * Replaces the terminal's record option with the raw bytes of the named file, and leaves it alone
 * when no name was given.
 */
#include "emulator/RecordFile.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zu::emu {

void readRecordFile(CliOptions& options) {
    if (options.configFile.empty()) return;
    // Binary mode, because Windows text mode would alter line-end bytes inside the record.
    std::ifstream file(options.configFile, std::ios::binary);
    if (!file)
        throw std::invalid_argument("cannot read configuration file '" + options.configFile + "'");
    options.terminal.config.assign(std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>());
}

}  // namespace zu::emu
