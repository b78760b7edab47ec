// zuemu: runs emulated terminals from the command line (see zuemu --help).
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "emulator/CliOptions.h"
#include "emulator/Emulator.h"
#include "emulator/loader/FirmwareScreen.h"
#include "emulator/loader/FirmwareStore.h"
#include "emulator/ScreenText.h"
#include "emulator/loader/TftpUdpServer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

using namespace zu::emu;
using Clock = std::chrono::steady_clock;

// Standard input, waited for at most a moment so the screen keeps being reported.
// read() gives the bytes that came, an empty text when none came in time, nullopt at the end.
#if defined(_WIN32)
// Windows cannot wait on a pipe or a console with a time-out: a thread reads and hands over.
class Input {
public:
    Input() : m_shared(std::make_shared<Shared>()) {
        std::thread([shared = m_shared] {
            char buffer[4096];
            for (;;) {
                const int n = ::_read(0, buffer, sizeof buffer);
                std::lock_guard lock(shared->mutex);
                if (n > 0)
                    shared->bytes.append(buffer, static_cast<size_t>(n));
                else
                    shared->ended = true;
                shared->changed.notify_one();
                if (n <= 0) return;
            }
        }).detach();  // may stay blocked in _read until the process ends
    }

    std::optional<std::string> read(std::chrono::milliseconds wait) {
        std::unique_lock lock(m_shared->mutex);
        m_shared->changed.wait_for(lock, wait,
                                   [&] { return !m_shared->bytes.empty() || m_shared->ended; });
        std::string bytes;
        bytes.swap(m_shared->bytes);
        if (bytes.empty() && m_shared->ended) return std::nullopt;
        return bytes;
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::string bytes;
        bool ended = false;
    };
    std::shared_ptr<Shared> m_shared;
};
#else
class Input {
public:
    std::optional<std::string> read(std::chrono::milliseconds wait) {
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return std::string();
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) return std::string(buffer, static_cast<size_t>(n));
        if (n < 0 && errno == EINTR) return std::string();
        return std::nullopt;
    }
};
#endif

std::string readRecordFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::invalid_argument("cannot read configuration file '" + path + "'");
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Shown {
    uint64_t revision = ~uint64_t{0};
    std::vector<std::string> lines;
    LinkState state = LinkState::Stopped;
    int slot = -2;
};

class Runner {
public:
    Runner(const CliOptions& options) : m_options(options) {
        TerminalOptions base = options.terminal;
        if (!options.configFile.empty()) base.config = readRecordFile(options.configFile);
        for (int i = 0; i < options.count; ++i) {
            TerminalOptions t = base;
            t.number = base.number + i;
            Terminal& terminal = m_emulator.add(t);
            if (options.weight) terminal.setWeight(*options.weight + "\r\n");
            for (const auto& text : options.typed) terminal.typeKeys(text);
            for (const auto& code : options.barcodes) terminal.typeBarcode(code);
        }
    }

    // Returns false when the program should end.
    bool handleLine(const std::string& line) {
        InputCommand command;
        try {
            command = parseInputLine(line);
        } catch (const std::invalid_argument& e) {
            std::cerr << "zuemu: " << e.what() << "\n";
            return true;
        }
        switch (command.kind) {
            case InputCommand::Kind::Quit:
                return false;
            case InputCommand::Kind::To:
                m_target = command.number;
                return true;
            case InputCommand::Kind::Show:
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
                    t->setWeight(command.text + "\r\n");
                    break;
                default:
                    break;
            }
        }
        return true;
    }

    void report(bool force) {
        for (Terminal* t : m_emulator.terminals()) {
            Shown& shown = m_shown[t->number()];
            if (m_options.status) {
                const LinkState state = t->state();
                const int slot = t->slot();
                if (state != shown.state || slot != shown.slot) {
                    std::cerr << "[" << t->number() << "] " << linkStateName(state);
                    if (state == LinkState::Connected) std::cerr << ", slot " << slot;
                    if (state == LinkState::Refused) std::cerr << ", reason " << t->refuseReason();
                    std::cerr << "\n";
                    shown.state = state;
                    shown.slot = slot;
                }
            }
            if (m_options.print == CliOptions::Print::None) continue;
            const uint64_t revision = t->revision();
            if (!force && revision == shown.revision) continue;
            shown.revision = revision;
            auto lines = t->displayLines();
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
    int m_target = -1;
};

int run(const CliOptions& options) {
    Runner runner(options);
    const auto start = Clock::now();
    auto lastPrint = start;
    std::string pending;
    bool inputOpen = options.readStdin;
    bool quit = false;
    std::optional<Input> input;
    if (inputOpen) input.emplace();
    while (!g_stop && !quit) {
        if (!inputOpen) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else {
            if (const auto bytes = input->read(std::chrono::milliseconds(50))) {
                pending += *bytes;
            } else {
                inputOpen = false;
                if (!pending.empty()) pending += '\n';
                if (options.exitAtEof) quit = true;
            }
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (!runner.handleLine(line)) {
                    quit = true;
                    break;
                }
            }
        }
        const auto now = Clock::now();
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
    tftp::FirmwareStore store(f.saveFile);
    tftp::ServerSettings settings;
    settings.blksize = f.blksize;
    settings.tsize = f.tsize;
    settings.windowsize = f.windowsize;
    settings.maxImageBytes = f.maxBytes;
    settings.answerDelay = std::chrono::milliseconds(f.answerDelayMs);
    settings.ackEveryOutOfOrder = f.ackEveryOutOfOrder;
    settings.store = [&store](tftp::Bytes image) { return store.keep(std::move(image)); };
    std::optional<tftp::TftpUdpServer> server;
    try {
        server.emplace(f.address, f.port, std::move(settings));
    } catch (const std::runtime_error& e) {
        std::cerr << "zuemu: " << e.what() << "\n";
        if (f.port < 1024)
            std::cerr << "zuemu: ports below 1024 need root or CAP_NET_BIND_SERVICE; try "
                         "--tftp-listen 127.0.0.1:6969\n";
        return 1;
    }
    std::cout << "TFTP server listening on " << f.address << ":" << server->port() << std::endl;
    const DisplaySize size = displaySize(options.terminal.display);
    const int number = options.terminal.number;
    const auto start = Clock::now();
    auto lastPrint = start;
    std::optional<tftp::TransferStatus> shown;
    std::vector<std::string> shownLines;
    while (!g_stop) {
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

}  // namespace

int main(int argc, char** argv) {
    CliOptions options;
    try {
        options = parseCli(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "zuemu: " << e.what() << "\n";
        return 2;
    }
    if (options.help) {
        std::cout << cliHelp();
        return 0;
    }
#if defined(_WIN32)
    std::signal(SIGINT, onSignal);  // Ctrl+C in the console
    std::signal(SIGTERM, onSignal);
    // The screens are the same bytes as on Linux: UTF-8, bare line feeds; a console shows them
    // as UTF-8 while the program runs.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const UINT consolePage = ::GetConsoleOutputCP();
    if (consolePage != 0) ::SetConsoleOutputCP(CP_UTF8);
    struct RestorePage {
        UINT page;
        ~RestorePage() {
            if (page != 0) ::SetConsoleOutputCP(page);
        }
    } restorePage{consolePage};
#else
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
#endif
    try {
        if (options.firmware.on) return runFirmware(options);
        return run(options);
    } catch (const std::exception& e) {
        std::cerr << "zuemu: " << e.what() << "\n";
        return 1;
    }
}
