// zuemu: runs emulated terminals from the command line (see zuemu --help).
#include <chrono>
#include <csignal>
#include <iostream>
#include <map>
#include <optional>
#include <thread>
#include <variant>

#include "cli/Utf8Main.h"
#include "emulator/CliOptions.h"
#include "emulator/Emulator.h"
#include "emulator/FirmwareSettings.h"
#include "emulator/RecordFile.h"
#include "emulator/ScreenText.h"
#include "emulator/StdinReader.h"
#include "emulator/TerminalDevice.h"
#include "emulator/TerminalSetup.h"
#include "emulator/loader/FirmwareScreen.h"
#include "emulator/loader/FirmwareStore.h"
#include "emulator/loader/TftpUdpServer.h"

namespace {

// The run loops test this at the top of each pass, and a handler may do little more than write a
// flag of this type. Nothing sets it back, so one signal ends whichever loop is running.
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

using namespace zu::emu;
using Clock = std::chrono::steady_clock;

// What report() last showed for one terminal. A fresh entry has revision ~0 and slot -2, so a
// terminal whose revision or slot is any other value counts as changed at its first report.
struct Shown {
    uint64_t revision = ~uint64_t{0};
    std::vector<std::string> lines;
    TerminalLinkState state = TerminalLinkState::Stopped;
    int slot = -2;
};

// Ties input lines and printed output to a set of terminals. It keeps a reference to the options
// it was built from, so they must outlive it; run() ensures that by owning its own copy.
class Runner {
public:
    // Expects the record file read (readRecordFile).
    explicit Runner(const CliOptions& options) : m_options(options) {
        for (int i = 0; i < options.count; ++i) addTerminal(m_emulator, options, i);
    }

    // Returns false when the program should end.
    bool handleLine(const std::string& line) {
        InputCommand command;
        try {
            command = parseInputLine(line);
        } catch (const std::invalid_argument& e) {
            // A mistyped line costs only a message: returning true keeps the program reading.
            // Other exception types pass through to zuemu() and end it.
            std::cerr << "zuemu: " << e.what() << "\n";
            return true;
        }
        // Commands are sorted in two steps. Those that concern the runner itself or print every
        // terminal return from here; the rest reach the loop below, which applies them terminal by
        // terminal.
        switch (command.kind) {
            case InputCommand::Kind::Quit:
                return false;
            case InputCommand::Kind::To:
                // Holds for the lines that follow until the next such command. A negative number
                // selects all terminals, and a number no terminal has selects none, so later keys
                // then go nowhere.
                m_target = command.number;
                return true;
            case InputCommand::Kind::Show:
                // Ignores the selected target and leaves m_shown alone, so the next report() may
                // print the same lines once more if it had not shown them yet.
                for (Terminal* t : m_emulator.terminals())
                    std::cout << renderScreen(t->number(), t->displayLines());
                std::cout.flush();
                return true;
            default:
                break;
        }
        for (Terminal* t : m_emulator.terminals()) {
            if (m_target >= 0 && t->number() != m_target) continue;
            switch (command.kind) {
                case InputCommand::Kind::Keys:
                    t->typeKeys(command.text);
                    break;
                case InputCommand::Kind::Barcode:
                    t->typeBarcode(command.text);
                    break;
                case InputCommand::Kind::Key:
                    t->pressKey(static_cast<uint8_t>(command.number));
                    break;
                case InputCommand::Kind::Weight:
                    t->setWeight(TerminalDevice::weightLine(command.text));
                    break;
                default:
                    break;
            }
        }
        return true;
    }

    // Link status goes to stderr and screens to stdout, so the two can be redirected apart. With
    // force each screen is printed even if unchanged; status lines still appear only on a change.
    void report(bool force) {
        for (Terminal* t : m_emulator.terminals()) {
            Shown& shown = m_shown[t->number()];
            if (m_options.status) {
                const TerminalLinkState state = t->state();
                const int slot = t->slot();
                if (state != shown.state || slot != shown.slot) {
                    std::cerr << "[" << t->number() << "] " << terminalLinkStateName(state);
                    if (state == TerminalLinkState::Connected) std::cerr << ", slot " << slot;
                    if (state == TerminalLinkState::Refused)
                        std::cerr << ", reason " << t->refuseReason();
                    std::cerr << "\n";
                    shown.state = state;
                    shown.slot = slot;
                }
            }
            if (m_options.print == CliOptions::Print::None) continue;
            const uint64_t revision = t->revision();
            // The revision spares fetching the lines when nothing moved. It is read before them:
            // should the display change in between, the stored revision is the older one and the
            // next report looks again instead of missing the change.
            if (!force && revision == shown.revision) continue;
            shown.revision = revision;
            auto lines = t->displayLines();
            // A revision can move while the text ends up the same. Going from 7 to 8 with equal
            // lines prints nothing, and since 8 is already stored, the next pass stops at the
            // cheaper test above.
            if (!force && lines == shown.lines) continue;
            shown.lines = lines;
            std::cout << renderScreen(t->number(), lines);
        }
        std::cout.flush();
    }

private:
    const CliOptions& m_options;
    Emulator m_emulator;
    std::map<int, Shown> m_shown;
    // Number of the terminal that input goes to; any negative value means all of them.
    int m_target = -1;
};

// Takes the options by value because readRecordFile() is given them to change, and the Runner then
// refers to this copy.
int run(CliOptions options) {
    readRecordFile(options);
    Runner runner(options);
    const auto start = Clock::now();
    auto lastPrint = start;
    // Bytes after the last newline wait here for the rest of their line: "ab" and then "c\n" from
    // two reads give one line "abc".
    std::string pending;
    bool inputOpen = options.readStdin;
    bool quit = false;
    std::optional<StdinReader> input;
    if (inputOpen) input.emplace();
    while (!g_stop && !quit) {
        if (!inputOpen) {
            // Without input nothing else slows the loop, so this sleep does; otherwise the read
            // below is given the same 50 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else {
            if (const auto bytes = input->read(std::chrono::milliseconds(50))) {
                pending += *bytes;
            } else {
                // No value means the input has ended, while an empty one only means nothing
                // arrived. The terminals go on running after the end unless exitAtEof is set.
                inputOpen = false;
                // A last line without a newline gets one, so the loop below handles it too.
                // Setting quit here does not skip that, as it is tested only at the top of the
                // outer loop.
                if (!pending.empty()) pending += '\n';
                if (options.exitAtEof) quit = true;
            }
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // Lines still waiting behind a quit command are dropped.
                if (!runner.handleLine(line)) {
                    quit = true;
                    break;
                }
            }
        }
        const auto now = Clock::now();
        // In this mode status changes also wait for the interval, since report() is not called in
        // between. The interval counts from the actual print, so the first screen comes
        // printEveryMs after the start, not at once.
        if (options.print == CliOptions::Print::Every) {
            if (now - lastPrint >= std::chrono::milliseconds(options.printEveryMs)) {
                lastPrint = now;
                runner.report(true);
            }
        } else {
            runner.report(false);
        }
        if (options.durationMs > 0 && now - start >= std::chrono::milliseconds(options.durationMs))
            break;
    }
    // The emulator's destructor still sends what is queued before it closes.
    runner.report(false);
    return 0;
}

// The firmware-loading mode: the TFTP server takes one upload after another until a signal
// or --duration; the display (and a summary line at each end) tells how it went.
int runFirmware(const CliOptions& options) {
    const FirmwareOptions& f = options.firmware;
    // Declared before the server, so it is destroyed after it: the server's settings are built
    // from this store.
    tftp::FirmwareStore store(f.saveFile);
    // Optional, so that it can be built inside the try block and still live on after it.
    std::optional<tftp::TftpUdpServer> server;
    try {
        server.emplace(f.address, f.port, firmwareServerSettings(f, store));
    } catch (const std::runtime_error& e) {
        std::cerr << "zuemu: " << e.what() << "\n";
        if (f.port < 1024)
            std::cerr << "zuemu: ports below 1024 need root or CAP_NET_BIND_SERVICE; try "
                         "--tftp-listen 127.0.0.1:6969\n";
        return 1;
    }
    // Flushed at once, so a script reading a pipe learns the port before the first upload. The
    // port is the one the server reports, not the one in the options.
    std::cout << "TFTP server listening on " << f.address << ":" << server->port() << std::endl;
    const DisplaySize size = displaySize(options.terminal.display);
    const int number = options.terminal.number;
    const auto start = Clock::now();
    auto lastPrint = start;
    std::optional<tftp::TransferStatus> shown;
    std::vector<std::string> shownLines;
    while (!g_stop) {
        // One copy per pass, so the screen and the summary line below describe the same moment.
        const tftp::TransferStatus status = server->status();
        const auto lines = tftp::firmwareScreen(status, size.rows, size.columns);
        const auto now = Clock::now();
        const bool every = options.print == CliOptions::Print::Every &&
                           now - lastPrint >= std::chrono::milliseconds(options.printEveryMs);
        if (every || (options.print == CliOptions::Print::Changes && lines != shownLines)) {
            std::cout << renderScreen(number, lines);
            lastPrint = now;
        }
        shownLines = lines;
        const bool ended = status.phase == tftp::TransferStatus::Phase::Done ||
                           status.phase == tftp::TransferStatus::Phase::Failed;
        // A finished transfer stays in its end phase over many passes, so the transfer count and
        // phase shown last decide. Transfer 3 reaching Done prints once; transfer 4 reaching Done
        // prints again, because its count differs.
        if (ended &&
            (!shown || shown->transfers != status.transfers || shown->phase != status.phase))
            std::cout << tftp::firmwareSummary(status)
                      << (status.phase == tftp::TransferStatus::Phase::Done && !f.saveFile.empty()
                              ? ", saved to " + f.saveFile
                              : std::string())
                      << std::endl;
        shown = status;
        if (options.durationMs > 0 && now - start >= std::chrono::milliseconds(options.durationMs))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::cout.flush();
    return 0;
}

// Signals end the program cleanly: the emulator's destructor still sends what is queued.
void catchSignals() {
#if defined(_WIN32)
    std::signal(SIGINT, onSignal);  // Ctrl+C in the console
    std::signal(SIGTERM, onSignal);
#else
    // The flags stay zero, thus without SA_RESTART: a signal cuts a blocking system call short
    // instead of letting it resume, and the loops get to see g_stop.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Writing to a closed pipe or connection then fails with an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// Exit codes: 0 after a normal run or help, 1 when running failed, 2 for a wrong command line.
int zuemu(const std::vector<std::string>& args) {
    const auto parsed = parseCli(args);
    if (const auto* error = std::get_if<zu::cli::UsageError>(&parsed)) {
        std::cerr << "zuemu: " << error->text << "\n";
        return 2;
    }
    if (std::holds_alternative<zu::cli::HelpRequest>(parsed)) {
        std::cout << cliHelp();
        return 0;
    }
    // Refers into parsed, which lives until the return. The other two alternatives are ruled out
    // above, so std::get cannot throw.
    const CliOptions& options = std::get<CliOptions>(parsed);
    catchSignals();
    try {
        if (options.firmware.on) return runFirmware(options);
        return run(options);
    } catch (const std::exception& e) {
        std::cerr << "zuemu: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace

#if defined(_WIN32)
// Windows passes wmain its arguments as UTF-16; a plain main would get them in the ANSI code page
// and could lose characters.
int wmain(int argc, wchar_t** argv) { return zu::cli::utf8Main(argc, argv, zuemu); }
#else
int main(int argc, char** argv) { return zu::cli::utf8Main(argc, argv, zuemu); }
#endif
