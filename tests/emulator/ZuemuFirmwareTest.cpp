// zuemu --firmware-mode as a user runs it: an upload from a scripted client on 127.0.0.1,
// the display's end screen and the summary line, the image in the file named for it.
#if defined(_WIN32)
#include <process.h>

#include "tests/emulator/WindowsChild.h"
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "emulator/FirmwareScreen.h"
#include "tests/emulator/TftpRawClient.h"

namespace zu::emu::tftp {
namespace {

using namespace test;

#if defined(_WIN32)
// zuemu with its standard output read line by line (the program's --duration bounds every wait).
class FirmwareZuemu {
public:
    explicit FirmwareZuemu(const std::vector<std::string>& args) : m_child(ZUEMU_PATH, args) {}
    // The next line without its end; "" at the end of the output.
    std::string line() { return m_child.nextLine(std::chrono::seconds(30)); }

private:
    zu::test::WindowsChild m_child;
};

int processId() { return ::_getpid(); }
#else
// zuemu started through a shell that first prints its process id; standard output is read
// line by line (the program's --duration bounds every wait).
class FirmwareZuemu {
public:
    explicit FirmwareZuemu(const std::vector<std::string>& args) {
        std::string command = "sh -c 'echo $$; exec " ZUEMU_PATH;
        for (const auto& a : args) command += " " + a;
        command += "'";
        m_pipe = popen(command.c_str(), "r");
        if (m_pipe) m_pid = std::stoi(line());
    }
    ~FirmwareZuemu() {
        if (m_pid > 0) kill(m_pid, SIGTERM);
        if (m_pipe) pclose(m_pipe);
    }
    // The next line without its end; "" at the end of the output.
    std::string line() {
        std::string text;
        for (int c; m_pipe && (c = std::fgetc(m_pipe)) != EOF && c != '\n';)
            text += static_cast<char>(c);
        return text;
    }

private:
    FILE* m_pipe = nullptr;
    pid_t m_pid = -1;
};

int processId() { return ::getpid(); }
#endif

TEST(ZuemuFirmware, TakesAnUploadAndShowsItsSizeAndCrc) {
    const auto saved = std::filesystem::temp_directory_path() /
                       ("zuemu-firmware-" + std::to_string(processId()) + ".bin");
    std::filesystem::remove(saved);
    FirmwareZuemu zuemu({"--firmware-mode", "--tftp-listen", "127.0.0.1:0", "--lcd", "20x4",
                         "--tftp-save", saved.string(), "--duration", "20000"});
    const std::string listening = zuemu.line();
    const std::string prefix = "TFTP server listening on 127.0.0.1:";
    ASSERT_EQ(listening.rfind(prefix, 0), 0u) << listening;
    const udp::endpoint server(asio::ip::address_v4::loopback(),
                               static_cast<uint16_t>(std::stoi(listening.substr(prefix.size()))));

    const Bytes file = pattern(1300);
    RawClient client;
    client.sendTo(server, wrq({{"tsize", "1300"}}));
    const auto oack = client.receive();
    ASSERT_TRUE(oack);
    ASSERT_EQ(oack->reply.opcode, 6);
    for (uint16_t n = 1; n <= 3; ++n) {
        const size_t at = (n - 1) * size_t{512};
        const size_t end = std::min(file.size(), at + 512);
        client.sendTo(oack->from, data(n, Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                                                file.begin() + static_cast<std::ptrdiff_t>(end))));
        const auto ack = client.receive();
        ASSERT_TRUE(ack);
        ASSERT_EQ(ack->reply.number, n);
    }
    const std::string crc = crcText(static_cast<uint32_t>(crc32(0, file.data(), 1300)));
    std::string output, summary;
    for (std::string l; summary.empty() && !(l = zuemu.line()).empty();) {
        output += l + "\n";
        if (l.rfind("firmware ", 0) == 0) summary = l;
    }
    EXPECT_EQ(summary,
              "firmware received: 1300 bytes, CRC-32 " + crc + ", saved to " + saved.string());
    EXPECT_NE(output.find("[1] |OK 1300 BYTES       |"), std::string::npos) << output;
    EXPECT_NE(output.find("[1] |CRC32 " + crc + "      |"), std::string::npos) << output;
    std::ifstream in(saved, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), file);
    in.close();  // Windows removes no open file
    std::filesystem::remove(saved);
}

}  // namespace
}  // namespace zu::emu::tftp
