// The zutftp program against the emulator's firmware-loading server on 127.0.0.1: every option
// on, options off at either end, a smaller grant. The image must arrive byte for byte, the first
// line must tell the outcome, and both ends must agree on block and window size.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "emulator/loader/TftpUdpServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;
using emu::tftp::ServerSettings;
using emu::tftp::TftpUdpServer;
using emu::tftp::TransferStatus;

std::string content(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 40503u >> 7) & 0xFF);
    return s;
}

std::string firstLine(const std::string& out) { return out.substr(0, out.find('\n')); }

// What the server kept, handed over from its thread.
struct StoredImage {
    std::mutex mutex;
    std::string bytes;
    bool stored = false;
};

TEST(EmulatorServer, ZutftpWithEveryOptionOnAndOptionsOff) {
    struct Case {
        const char* what;
        std::vector<std::string> clientOptions;
        bool serverOptions;
        uint16_t serverMaxWindow;
        std::size_t blockSize, window;
    };
    const Case cases[] = {
        {"every option on", {}, true, 64, 1428, 16},
        {"a smaller window granted", {}, true, 4, 1428, 4},
        {"a larger block and window offered", {"-b", "8192", "-w", "32"}, true, 64, 8192, 32},
        {"options off at the client", {"-n"}, true, 64, 512, 1},
        {"a server that knows no options", {}, false, 64, 512, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string data = content(300000);
        const fs::path file = dir.path() / "fw image.bin";
        std::ofstream(file, std::ios::binary) << data;

        StoredImage image;
        ServerSettings settings;
        settings.blksize = settings.tsize = settings.windowsize = c.serverOptions;
        settings.maxWindow = c.serverMaxWindow;
        settings.store = [&image](zu::tftp::Bytes bytes) {
            std::lock_guard lock(image.mutex);
            image.bytes.assign(bytes.begin(), bytes.end());
            image.stored = true;
            return std::string();
        };
        TftpUdpServer server("127.0.0.1", 0, settings);

        std::vector<std::string> args = c.clientOptions;
        for (const std::string& a :
             {std::string("-p"), std::to_string(server.port()), std::string("-i"),
              std::string("127.0.0.1"), std::string("put"), file.string()})
            args.push_back(a);
        const ProcessResult r = runProcess(ZUTFTP_PATH, args);

        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(firstLine(r.out).starts_with("Enviado com sucesso: 300000 bytes em ")) << r.out;
        const std::string agreed = "zutftp: blocos de " + std::to_string(c.blockSize) +
                                   " bytes, janela de " + std::to_string(c.window) +
                                   (c.window == 1 ? " bloco\n" : " blocos\n");
        EXPECT_NE(r.err.find(agreed), std::string::npos) << r.err;
        // The server publishes its state just after its last ACK went out: wait for it a little.
        const TransferStatus status = waitForValue(
            [&] { return server.status(); },
            [](const TransferStatus& s) { return s.phase != TransferStatus::Phase::Receiving; });
        EXPECT_EQ(status.phase, TransferStatus::Phase::Done);
        EXPECT_EQ(status.blockSize, c.blockSize);
        EXPECT_EQ(status.window, c.window);
        std::lock_guard lock(image.mutex);
        EXPECT_TRUE(image.stored);
        EXPECT_TRUE(image.bytes == data) << "stored " << image.bytes.size() << " bytes";
    }
}

}  // namespace
}  // namespace zu::test
