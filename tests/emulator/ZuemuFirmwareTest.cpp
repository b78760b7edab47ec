// zuemu --firmware-mode as a user runs it: an upload from a scripted client on 127.0.0.1,
// the display's end screen and the summary line, the image in the file named for it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulator/loader/FirmwareScreen.h"
#include "tests/emulator/TftpRawClient.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace zu::emu::tftp {
namespace {

using namespace test;

// zuemu with its standard output read line by line (the program's --duration bounds every wait).
class FirmwareZuemu {
public:
    explicit FirmwareZuemu(const std::vector<std::string>& args) : m_child(ZUEMU_PATH, args) {}
    // The next line without its end; "" at the end of the output.
    std::string line() { return m_child.nextLine(std::chrono::seconds(30)); }

private:
    zu::test::ChildProcess m_child;
};

TEST(ZuemuFirmware, TakesAnUploadAndShowsItsSizeAndCrc) {
    const zu::test::TempDir dir;
    const auto saved = dir.path() / "zuemu-firmware.bin";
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
}

}  // namespace
}  // namespace zu::emu::tftp
