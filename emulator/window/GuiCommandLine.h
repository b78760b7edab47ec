#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "emulator/CliOptions.h"

namespace zu::emu {

// zuemu-gui's command line: the emulator's options, and Qt's own options (-platform,
// -display :1, -style ...) set apart for QApplication. The program parses everything
// itself, so Qt never sees one of ours, whatever the order.
struct GuiCommandLine {
    CliOptions options;
    std::vector<std::string> qtArguments;  // in the form Qt reads them, in the order given
    bool help = false;                     // -h or --help: the help text, nothing else
};

// Throws std::invalid_argument with a message for the user.
GuiCommandLine parseGuiCommandLine(const std::vector<std::string>& args);

// Whether NAME (without its dashes) is one of Qt's command-line options, which Qt takes
// with one or two dashes; none of the emulator's options may use such a name.
bool isQtOptionName(std::string_view name);

// How many arguments from args[index] on form one of Qt's options (0: not one). A
// --display or -display whose value reads like a display size (16x2) is left to the
// emulator, which points to --lcd. Throws when a Qt option lacks its value.
size_t qtOptionLength(const std::vector<std::string>& args, size_t index);

std::string guiHelp();

}  // namespace zu::emu
