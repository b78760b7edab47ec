#include "emulator/TerminalSetup.h"

#include "emulator/TerminalDevice.h"

namespace zu::emu {

Terminal& addTerminal(Emulator& emulator, const CliOptions& options, int index) {
    TerminalOptions t = options.terminal;
    t.number = options.terminal.number + index;
    Terminal& terminal = emulator.add(t);
    if (options.weight) terminal.setWeight(TerminalDevice::weightLine(*options.weight));
    for (const auto& text : options.typed) terminal.typeKeys(text);
    for (const auto& code : options.barcodes) terminal.typeBarcode(code);
    return terminal;
}

}  // namespace zu::emu
