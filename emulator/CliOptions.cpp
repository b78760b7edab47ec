#include "emulator/CliOptions.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "emulator/TerminalDevice.h"
#include "protocol/DecimalInRange.h"
#include "protocol/Ipv4Text.h"

namespace zu::emu {

namespace {

// Every number the options take is from 0 up.
int parseInt(const std::string& text, const std::string& what, int low, int high) {
    const auto value =
        proto::decimalInRange(text, static_cast<uint32_t>(low), static_cast<uint32_t>(high));
    if (!value)
        throw std::invalid_argument(what + " must be a number from " + std::to_string(low) +
                                    " to " + std::to_string(high) + ", not '" + text + "'");
    return static_cast<int>(*value);
}

// ADDR:PORT with an IPv4 address in dotted decimals.
void parseListen(const std::string& text, FirmwareOptions& firmware) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || !proto::ipv4Octets(std::string_view(text).substr(0, colon)))
        throw std::invalid_argument("--tftp-listen must be ADDR:PORT with an IPv4 address, not '" +
                                    text + "'");
    firmware.address = text.substr(0, colon);
    firmware.port =
        static_cast<uint16_t>(parseInt(text.substr(colon + 1), "--tftp-listen port", 0, 65535));
}

enum class Section { Connection, Input, Firmware, Output, Other };

// One option of the usage, or a note (no option), with the program that takes it.
struct UsageBlock {
    Section section;
    std::string_view option;  // its long name, with the dashes; empty for a note
    bool window;              // zuemu-gui takes it too
    std::string_view text;    // its lines in the usage
};

// The scale's default weight has its home in the terminal.
const std::string kWeightUsage =
    "  --weight TEXT        the scale's answer to a query, CR LF added (default \"" +
    std::string(TerminalDevice::kDefaultShownWeight) + "\")\n";

const UsageBlock kUsage[] = {
    {Section::Connection, "--host", true,
     "  --host HOST          host to connect to (default 127.0.0.1)\n"},
    {Section::Connection, "--port", true,
     "  --port PORT          TCP port of the link (default 1001)\n"},
    {Section::Connection, "--number", true,
     "  --number N           terminal number 0..255 (default 1)\n"},
    {Section::Connection, "--count", true,
     "  --count C            run C terminals numbered N, N+1, ... in this process (default 1)\n"},
    {Section::Connection, "--lcd", true,
     "  --lcd SIZE           display size: 16x2 (default), 40x2 or 20x4\n"},
    {Section::Connection, "--keyboard", true,
     "  --keyboard K         16 (default), 20, numeric, qwerty or ps2\n"},
    {Section::Connection, "--config", true,
     "  --config FILE        configuration record (182..255 bytes) read from FILE; default: a\n"
     "                       built-in 183-byte record that follows --lcd and --keyboard\n"},
    {Section::Connection, "--heartbeat", true,
     "  --heartbeat MS       heartbeat interval in milliseconds (default 2000)\n"},
    {Section::Connection, "--weight", true, kWeightUsage},
    {Section::Input, "--type", true,
     "  --type TEXT          type TEXT as keys, one key per character (repeatable)\n"},
    {Section::Input, "--barcode", true,
     "  --barcode CODE       send CODE as one barcode burst (repeatable)\n"},
    {Section::Input, "--stdin", false,
     "  --stdin              read lines from standard input:\n"
     "                         TEXT            type TEXT as keys (nothing is added for the line "
     "end)\n"
     "                         ::TEXT          type \":TEXT\" as keys\n"
     "                         :barcode CODE   send CODE as one barcode burst\n"
     "                         :key N          press the key with code N (0..255), e.g. :key 13\n"
     "                         :to N | :to all send the following input to terminal N, or to all\n"
     "                         :weight TEXT    set the scale's answer (CR LF added)\n"
     "                         :show           print every display now\n"
     "                         :quit           end the program\n"},
    {Section::Input, "--exit-at-eof", false,
     "  --exit-at-eof        end the program when standard input ends (needs --stdin)\n"},
    {Section::Input, "", true,
     "  Keys typed before the host has welcomed a terminal are sent once it has.\n"},
    {Section::Firmware, "--firmware-mode", true,
     "  --firmware-mode      wait for a firmware upload; the display shows its progress, then\n"
     "                       the image's size and CRC-32 (as zlib, gzip and \"crc32 FILE\" give "
     "it)\n"},
    {Section::Firmware, "--tftp-listen", true,
     "  --tftp-listen A:P    IPv4 address and UDP port to listen on (default 0.0.0.0:69; ports\n"
     "                       below 1024 need root or CAP_NET_BIND_SERVICE; port 0 picks a free "
     "one)\n"},
    {Section::Firmware, "--tftp-save", true,
     "  --tftp-save FILE     write the received image to FILE (default: keep it in memory); the\n"
     "                       file name the client asks for is never used\n"},
    {Section::Firmware, "--tftp-no-blksize", true,
     "  --tftp-no-blksize    refuse the blksize option (RFC 2348), like an older terminal\n"},
    {Section::Firmware, "--tftp-no-tsize", true,
     "  --tftp-no-tsize      refuse the tsize option (RFC 2349)\n"},
    {Section::Firmware, "--tftp-no-windowsize", true,
     "  --tftp-no-windowsize refuse the windowsize option (RFC 7440)\n"},
    {Section::Firmware, "--tftp-max-size", true,
     "  --tftp-max-size B    largest image taken, in bytes (default 67108864)\n"},
    {Section::Firmware, "--tftp-answer-delay", true,
     "  --tftp-answer-delay MS  take MS milliseconds over each answer, reading nothing meanwhile,\n"
     "                       like a loader writing flash (default 0)\n"},
    {Section::Firmware, "--tftp-ack-out-of-order", true,
     "  --tftp-ack-out-of-order\n"
     "                       ACK the last block in order for every block out of order, like a\n"
     "                       simple RFC 7440 receiver (default: once per gap)\n"},
    {Section::Output, "--print", false,
     "  --print MODE         changes (default): print a display when it changes;\n"
     "                       every=MS: print every display every MS milliseconds; none\n"},
    {Section::Output, "--status", false,
     "  --status             print link state changes (connected and slot, refused, rebooting)\n"},
    {Section::Other, "--duration", true,
     "  --duration MS        end the program after MS milliseconds\n"},
    {Section::Other, "--help", true, "  -h, --help           show this text\n"},
};

// The name the usage lists the option under: -h is --help.
std::string_view longName(const std::string& name) {
    return name == "-h" ? std::string_view("--help") : std::string_view(name);
}

// Whether the name is one of the options of the usage.
bool isOurs(const std::string& name) {
    return std::any_of(std::begin(kUsage), std::end(kUsage),
                       [&](const UsageBlock& block) { return block.option == longName(name); });
}

}  // namespace

Display parseDisplay(const std::string& text) {
    if (text == "16x2") return Display::D16x2;
    if (text == "40x2") return Display::D40x2;
    if (text == "20x4") return Display::D20x4;
    throw std::invalid_argument("--lcd must be 16x2, 40x2 or 20x4, not '" + text + "'");
}

Keyboard parseKeyboard(const std::string& text) {
    if (text == "16") return Keyboard::Keys16;
    if (text == "20") return Keyboard::Keys20;
    if (text == "numeric") return Keyboard::Numeric;
    if (text == "qwerty") return Keyboard::Qwerty;
    if (text == "ps2") return Keyboard::Ps2;
    throw std::invalid_argument("keyboard must be 16, 20, numeric, qwerty or ps2, not '" + text +
                                "'");
}

namespace {

// One option of the command line: its name, and its value from "--name=value" or from the
// next argument, which it then consumes.
class Argument {
public:
    Argument(const std::vector<std::string>& args, size_t& index)
        : m_args(args), m_index(index), m_name(args[index]) {
        if (const auto eq = m_name.find('=');
            m_name.rfind("--", 0) == 0 && eq != std::string::npos) {
            m_inlineValue = m_name.substr(eq + 1);
            m_name.resize(eq);
        }
    }

    const std::string& name() const { return m_name; }
    bool is(std::string_view option) const { return m_name == option; }

    std::string value() {
        if (m_inlineValue) return *m_inlineValue;
        if (m_index + 1 >= m_args.size()) throw std::invalid_argument(m_name + " needs a value");
        return m_args[++m_index];
    }
    // An option that takes no value.
    void flag() const {
        if (m_inlineValue) throw std::invalid_argument(m_name + " takes no value");
    }

private:
    const std::vector<std::string>& m_args;
    size_t& m_index;
    std::string m_name;
    std::optional<std::string> m_inlineValue;
};

// Each takes its section's options into o, and says whether the argument was one of them.
bool takeConnectionOption(Argument& a, CliOptions& o) {
    if (a.is("--host"))
        o.terminal.host = a.value();
    else if (a.is("--port"))
        o.terminal.port = static_cast<uint16_t>(parseInt(a.value(), "--port", 1, 65535));
    else if (a.is("--number"))
        o.terminal.number = parseInt(a.value(), "--number", 0, 255);
    else if (a.is("--count"))
        o.count = parseInt(a.value(), "--count", 1, 256);
    else if (a.is("--lcd"))
        o.terminal.display = parseDisplay(a.value());
    else if (a.is("--keyboard"))
        o.terminal.keyboard = parseKeyboard(a.value());
    else if (a.is("--config"))
        o.configFile = a.value();
    else if (a.is("--heartbeat"))
        o.terminal.heartbeatMs = parseInt(a.value(), "--heartbeat", 10, 600000);
    else if (a.is("--weight"))
        o.weight = a.value();
    else
        return false;
    return true;
}

bool takeInputOption(Argument& a, CliOptions& o) {
    if (a.is("--type"))
        o.typed.push_back(a.value());
    else if (a.is("--barcode"))
        o.barcodes.push_back(a.value());
    else if (a.is("--stdin"))
        a.flag(), o.readStdin = true;
    else if (a.is("--exit-at-eof"))
        a.flag(), o.exitAtEof = true;
    else
        return false;
    return true;
}

bool takeFirmwareOption(Argument& a, CliOptions& o) {
    if (a.is("--firmware-mode"))
        a.flag(), o.firmware.on = true;
    else if (a.is("--tftp-listen"))
        parseListen(a.value(), o.firmware);
    else if (a.is("--tftp-save"))
        o.firmware.saveFile = a.value();
    else if (a.is("--tftp-no-blksize"))
        a.flag(), o.firmware.blksize = false;
    else if (a.is("--tftp-no-tsize"))
        a.flag(), o.firmware.tsize = false;
    else if (a.is("--tftp-no-windowsize"))
        a.flag(), o.firmware.windowsize = false;
    else if (a.is("--tftp-max-size"))
        o.firmware.maxBytes =
            static_cast<uint64_t>(parseInt(a.value(), "--tftp-max-size", 1, INT32_MAX));
    else if (a.is("--tftp-answer-delay"))
        o.firmware.answerDelayMs =
            static_cast<int>(parseInt(a.value(), "--tftp-answer-delay", 0, 1000));
    else if (a.is("--tftp-ack-out-of-order"))
        a.flag(), o.firmware.ackEveryOutOfOrder = true;
    else
        return false;
    return true;
}

void takePrintMode(const std::string& mode, CliOptions& o) {
    if (mode == "changes") {
        o.print = CliOptions::Print::Changes;
    } else if (mode == "none") {
        o.print = CliOptions::Print::None;
    } else if (mode.rfind("every=", 0) == 0) {
        o.print = CliOptions::Print::Every;
        o.printEveryMs = parseInt(mode.substr(6), "--print every=", 10, 3600000);
    } else {
        throw std::invalid_argument("--print must be changes, none or every=MS, not '" + mode +
                                    "'");
    }
}

bool takeOutputOrOtherOption(Argument& a, CliOptions& o, bool& help) {
    if (a.is("--help") || a.is("-h"))
        a.flag(), help = true;
    else if (a.is("--status"))
        a.flag(), o.status = true;
    else if (a.is("--duration"))
        o.durationMs = parseInt(a.value(), "--duration", 1, 1 << 30);
    else if (a.is("--print"))
        takePrintMode(a.value(), o);
    else
        return false;
    return true;
}

// The rules between options, once all are read.
void checkCombinations(const std::vector<std::string>& args, const CliOptions& o) {
    if (o.terminal.number + o.count - 1 > 255)
        throw std::invalid_argument(
            "--number plus --count must stay within terminal numbers "
            "0..255");
    const bool tftpOption = std::any_of(
        args.begin(), args.end(), [](const std::string& a) { return a.rfind("--tftp-", 0) == 0; });
    if (tftpOption && !o.firmware.on)
        throw std::invalid_argument("the --tftp- options need --firmware-mode");
    if (o.exitAtEof && !o.readStdin) throw std::invalid_argument("--exit-at-eof needs --stdin");
}

}  // namespace

namespace {

// Throws std::invalid_argument with the message for the user.
CliOptions parseOrThrow(const std::vector<std::string>& args, const ForeignOption& foreign,
                        UsageFor program, bool& help) {
    CliOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        Argument a(args, i);
        const std::string& name = a.name();
        if (program == UsageFor::Window && isOurs(name) && !windowTakes(longName(name)))
            throw std::invalid_argument(name + " is for zuemu, not zuemu-gui (see --help)");
        if (takeOutputOrOtherOption(a, o, help) || takeConnectionOption(a, o) ||
            takeInputOption(a, o) || takeFirmwareOption(a, o))
            continue;
        if (const size_t taken = foreign ? foreign(args, i) : 0) {
            i += taken - 1;
        } else if (name == "--display" || name == "-display") {
            // The display size was once --display, which Qt takes as its X display.
            throw std::invalid_argument(
                "the display size is set with --lcd (16x2, 40x2 or "
                "20x4), not " +
                name);
        } else {
            throw std::invalid_argument("unknown option '" + args[i] + "' (see --help)");
        }
    }
    checkCombinations(args, o);
    return o;
}

}  // namespace

zu::cli::Parsed<CliOptions> parseCli(const std::vector<std::string>& args,
                                     const ForeignOption& foreign, UsageFor program) {
    bool help = false;
    try {
        CliOptions options = parseOrThrow(args, foreign, program, help);
        if (help) return zu::cli::HelpRequest{};
        return options;
    } catch (const std::invalid_argument& e) {
        return zu::cli::UsageError{e.what()};
    }
}

InputCommand parseInputLine(const std::string& line) {
    InputCommand c;
    if (line.empty() || line[0] != ':') {
        c.text = line;
        return c;
    }
    if (line.rfind("::", 0) == 0) {  // a line of keys that starts with ':'
        c.text = line.substr(1);
        return c;
    }
    const auto space = line.find(' ');
    const std::string word =
        line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "barcode") {
        c.kind = InputCommand::Kind::Barcode;
        c.text = rest;
    } else if (word == "key") {
        c.kind = InputCommand::Kind::Key;
        c.number = parseInt(rest, ":key", 0, 255);
    } else if (word == "to") {
        c.kind = InputCommand::Kind::To;
        c.number = rest == "all" ? -1 : parseInt(rest, ":to", 0, 255);
    } else if (word == "weight") {
        c.kind = InputCommand::Kind::Weight;
        c.text = rest;
    } else if (word == "show") {
        c.kind = InputCommand::Kind::Show;
    } else if (word == "quit") {
        c.kind = InputCommand::Kind::Quit;
    } else {
        throw std::invalid_argument("unknown command ':" + word + "'");
    }
    return c;
}

namespace {

std::string_view heading(Section section, UsageFor program) {
    switch (section) {
        case Section::Connection:
            return "Connection and terminal:\n";
        case Section::Input:
            return program == UsageFor::Zuemu
                       ? "Input (to every terminal unless \":to\" selects one):\n"
                       : "Input (to every terminal):\n";
        case Section::Firmware:
            // zuemu serves uploads instead of the link; the windows keep their link as well.
            return program == UsageFor::Zuemu
                       ? "Firmware-loading mode (a TFTP write server instead of the link; one "
                         "upload after another):\n"
                       : "Firmware-loading mode (a TFTP write server beside the link; one upload "
                         "after another):\n";
        case Section::Output:
            return "Output:\n";
        case Section::Other:
            return "Other:\n";
    }
    return {};
}

}  // namespace

std::string usageOptions(UsageFor program) {
    std::string text;
    for (const Section section : {Section::Connection, Section::Input, Section::Firmware,
                                  Section::Output, Section::Other}) {
        std::string blocks;
        for (const UsageBlock& block : kUsage) {
            if (block.section == section && (program == UsageFor::Zuemu || block.window))
                blocks += block.text;
        }
        if (blocks.empty()) continue;
        text += "\n";
        text += heading(section, program);
        text += blocks;
    }
    return text;
}

bool windowTakes(std::string_view option) {
    for (const UsageBlock& block : kUsage) {
        if (!block.option.empty() && block.option == option) return block.window;
    }
    return false;
}

std::string cliHelp() {
    return "Usage: zuemu [options]\n"
           "Emulates network microterminals that connect to the terminal link (zucomm).\n" +
           usageOptions(UsageFor::Zuemu) +
           "\nThe program ends cleanly on SIGINT or SIGTERM. The configuration record is never "
           "printed.\n";
}

}  // namespace zu::emu
