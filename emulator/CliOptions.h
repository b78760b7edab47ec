#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandLineResult.h"
#include "emulator/Types.h"

namespace zu::emu {

// The firmware-loading mode: a TFTP write server instead of the link.
struct FirmwareOptions {
    bool on = false;
    std::string address = "0.0.0.0";  // what a real terminal answers on
    uint16_t port = 69;               // 0: one the system picks (printed at start)
    std::string saveFile;             // empty: the image stays in memory
    bool blksize = true, tsize = true, windowsize = true;
    uint64_t maxBytes = 64ull << 20;
    // A slow loader, for trying clients against one: the time taken over each answer (reading
    // nothing meanwhile), and an ACK for every block out of order instead of one per gap.
    int answerDelayMs = 0;
    bool ackEveryOutOfOrder = false;
};

struct CliOptions {
    TerminalOptions terminal;  // number = the first terminal's number
    int count = 1;
    std::string configFile;
    std::optional<std::string> weight;  // CR LF appended
    std::vector<std::string> typed;     // --type texts, in order
    std::vector<std::string> barcodes;  // --barcode codes, in order
    bool readStdin = false;
    bool exitAtEof = false;
    enum class Print { Changes, None, Every } print = Print::Changes;
    int printEveryMs = 0;
    bool status = false;
    int durationMs = 0;  // 0: run until a signal (or end of input with --exit-at-eof)
    FirmwareOptions firmware;
};

// Takes an argument that is not one of ours and returns how many arguments from args[index]
// on it took (0: not its own either). Lets the window program hand Qt's options to Qt.
using ForeignOption = std::function<size_t(const std::vector<std::string>& args, size_t index)>;

// The program whose command line it is: zuemu, or its window program zuemu-gui, which takes
// fewer of the options.
enum class UsageFor { Zuemu, Window };

// Parses the arguments after the program name: the options, a usage error with its message
// for the user, or a request for the help text (-h or --help, once the rest is valid).
zu::cli::Parsed<CliOptions> parseCli(const std::vector<std::string>& args,
                                     const ForeignOption& foreign = {},
                                     UsageFor program = UsageFor::Zuemu);

// zuemu's usage text.
std::string cliHelp();

// The options part of the usage, for zuemu or for zuemu-gui: one list of options, in which
// each says whether zuemu-gui takes it.
std::string usageOptions(UsageFor program);
// Whether zuemu-gui takes the option (its long name, with the dashes).
bool windowTakes(std::string_view option);

// One line of standard input, as the --stdin mode reads it.
struct InputCommand {
    enum class Kind { Keys, Barcode, Key, To, Weight, Show, Quit } kind = Kind::Keys;
    std::string text;  // Keys, Barcode, Weight
    int number = -1;   // Key: the code; To: the terminal number, -1 for all
};
// Throws std::invalid_argument for a line it cannot understand.
InputCommand parseInputLine(const std::string& line);

Display parseDisplay(const std::string& text);
Keyboard parseKeyboard(const std::string& text);

}  // namespace zu::emu
