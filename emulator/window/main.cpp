// zuemu-gui: one window per emulated terminal. Takes the options of zuemu (see --help).
#include <QApplication>
#include <QTimer>
#include <iostream>
#include <memory>
#include <vector>

#include "emulator/Emulator.h"
#include "emulator/FirmwareSettings.h"
#include "emulator/RecordFile.h"
#include "emulator/TerminalSetup.h"
#include "emulator/loader/FirmwareStore.h"
#include "emulator/loader/TftpUdpServer.h"
#include "emulator/window/GuiCommandLine.h"
#include "emulator/window/ParentConsole.h"
#include "emulator/window/TerminalWindow.h"

// Last: its min and max macros stay out of the headers above.
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace zu::emu;

// The command line, with the configuration record read from its file. Throws
// std::invalid_argument with a message for the user.
GuiCommandLine readCommandLine(int argc, char** argv) {
    GuiCommandLine line = parseGuiCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    readRecordFile(line.options);
    return line;
}

// The firmware-loading mode's TFTP server and the store it writes the image into; the server
// is declared last, so it goes first.
struct FirmwareServer {
    std::unique_ptr<tftp::FirmwareStore> store;
    std::unique_ptr<tftp::TftpUdpServer> server;
};

// Throws std::runtime_error when the server cannot listen.
FirmwareServer startFirmwareServer(const FirmwareOptions& f) {
    FirmwareServer firmware;
    firmware.store = std::make_unique<tftp::FirmwareStore>(f.saveFile);
    firmware.server = std::make_unique<tftp::TftpUdpServer>(
        f.address, f.port, firmwareServerSettings(f, *firmware.store));
    return firmware;
}

// The program name and Qt's own options, as QApplication takes them (null-terminated); the
// strings must outlive the application.
std::vector<char*> qtArgumentVector(char* program, std::vector<std::string>& qtArguments) {
    std::vector<char*> qtArgv{program};
    for (auto& argument : qtArguments) qtArgv.push_back(argument.data());
    qtArgv.push_back(nullptr);
    return qtArgv;
}

// Qt removes from its arguments what it took; the rest it does not know on this platform.
// Reports them; true when there were any.
bool reportRefusedQtOptions(int qtArgc, char** qtArgv) {
    if (qtArgc <= 1) return false;
    std::cerr << "zuemu-gui: Qt does not take this option here:";
    for (int i = 1; i < qtArgc; ++i) std::cerr << " " << qtArgv[i];
    std::cerr << "\n";
    return true;
}

void showFirmwareProgress(TerminalWindow& window, const tftp::TftpUdpServer& server,
                          const std::string& address) {
    window.setFirmwareSource(
        [s = &server] { return s->status(); },
        QStringLiteral("%1:%2").arg(QString::fromStdString(address)).arg(server.port()));
    window.setFirmwareMode(true);
}

// One window per terminal, each a step below and right of the one before; the first shows
// the firmware server's progress when there is one. Throws std::invalid_argument for
// terminal options the emulator does not take.
std::vector<std::unique_ptr<TerminalWindow>> openWindows(Emulator& emulator,
                                                         const CliOptions& options,
                                                         const tftp::TftpUdpServer* server) {
    std::vector<std::unique_ptr<TerminalWindow>> windows;
    for (int i = 0; i < options.count; ++i) {
        auto window = std::make_unique<TerminalWindow>(addTerminal(emulator, options, i));
        if (server && i == 0) showFirmwareProgress(*window, *server, options.firmware.address);
        window->move(40 + 30 * i, 40 + 30 * i);
        window->show();
        windows.push_back(std::move(window));
    }
    return windows;
}

}  // namespace

int main(int argc, char** argv) {
    useParentConsole();
#ifdef _WIN32
    // Tells the setup program that the emulator window runs (cmake/WindowsPackaging.cmake).
    CreateMutexW(nullptr, FALSE, L"Global\\ZuProgramas-zuemu-gui-running");
#endif
    GuiCommandLine line;
    try {
        line = readCommandLine(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::cerr << "zuemu-gui: " << e.what() << "\n";
        return 2;
    }
    const CliOptions& options = line.options;
    if (line.help) {
        std::cout << guiHelp();
        return 0;
    }

    // The firmware-loading mode: one TFTP server, shown by the first terminal's window.
    FirmwareServer firmware;
    if (options.firmware.on) {
        try {
            firmware = startFirmwareServer(options.firmware);
        } catch (const std::runtime_error& e) {
            std::cerr << "zuemu-gui: " << e.what() << "\n";
            return 1;
        }
        std::cout << "TFTP server listening on " << options.firmware.address << ":"
                  << firmware.server->port() << std::endl;
    }

    // Qt sees the program name and its own options only.
    std::vector<char*> qtArgv = qtArgumentVector(argv[0], line.qtArguments);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;
    QApplication app(qtArgc, qtArgv.data());
    if (reportRefusedQtOptions(qtArgc, qtArgv.data())) return 2;
    // The emulator outlives the windows: they are destroyed first.
    Emulator emulator;
    std::vector<std::unique_ptr<TerminalWindow>> windows;
    try {
        windows = openWindows(emulator, options, firmware.server.get());
    } catch (const std::invalid_argument& e) {
        std::cerr << "zuemu-gui: " << e.what() << "\n";
        return 2;
    }
    if (options.durationMs > 0) QTimer::singleShot(options.durationMs, &app, &QApplication::quit);
    const int rc = QApplication::exec();
    windows.clear();
    firmware.server.reset();  // before the store it writes into
    return rc;
}
