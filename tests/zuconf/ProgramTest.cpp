// The built zuconf program as a user runs it: a child process that opens its own link on a
// free port of 127.0.0.1, where an emulated terminal of this process keeps dialling until the
// program listens. Exit statuses, the private file and the masked secrets.
#include <gtest/gtest.h>

#include <asio.hpp>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "emulator/Emulator.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/support/TempDir.h"
#include "tests/zuconf/Records.h"
#include "zuconf/FileFormat.h"
#include "zuconf/PrivateFile.h"

namespace zu::conf {
namespace {

namespace fs = std::filesystem;
using zu::test::runProcess;

// Runs the zuconf program and judges it by exit status, the two output streams and the files it
// leaves. SetUp picks a port and puts it in the environment, addTerminal points an emulated
// terminal at that same port, and zuconf() runs one command and returns its result. A terminal
// must therefore be added before the command that looks for it. The diff test needs none, as it
// works from files written beforehand.
std::string utf8(const fs::path& p) {
    const auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

// A port that was free a moment ago: the program's link needs a number before it starts, and
// the terminal must know where to dial.
uint16_t freePort() {
    // Port 0 lets the system choose. The acceptor closes on return, which frees the number for the
    // program to listen on.
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
    return probe.local_endpoint().port();
}

// An empty part is found in any text, so the "" entries in the table of cases below demand nothing
// of that stream.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class ZuconfProgram : public ::testing::Test {
protected:
    void SetUp() override {
        m_port = freePort();
        zu::test::setEnv("ZUCOMM_PORT", std::to_string(m_port).c_str());
        zu::test::setEnv("ZUCOMM_BIND", "127.0.0.1");
    }
    void TearDown() override {
        m_emulator.reset();
        zu::test::unsetEnv("ZUCOMM_PORT");
        zu::test::unsetEnv("ZUCOMM_BIND");
    }

    // The emulator is created with the first terminal, so a test that adds none runs without one.
    emu::Terminal& addTerminal(int number, std::string record) {
        if (!m_emulator) m_emulator = std::make_unique<emu::Emulator>();
        emu::TerminalOptions o;
        o.number = number;
        o.port = m_port;
        o.config = std::move(record);
        // Short pauses between attempts, 20 to 100 ms, so that the terminal connects soon after
        // the program starts listening, well within the command's --wait.
        o.reconnectMinMs = 20;
        o.reconnectMaxMs = 100;
        return m_emulator->add(o);
    }

    zu::test::ProcessResult zuconf(const std::vector<std::string>& args) {
        return runProcess(ZUCONF_PATH, args);
    }

    uint16_t m_port = 0;
    std::unique_ptr<emu::Emulator> m_emulator;
    zu::test::TempDir m_dir;
};

// list and get are separate runs, each with its own link, so the terminal has to connect again for
// the second. show then works from the saved file.
TEST_F(ZuconfProgram, ListsAndGetsATerminalIntoAnOwnerOnlyFileThatShowMasks) {
    addTerminal(7, test::sampleRecord(7));
    const auto listed = zuconf({"list", "--wait", "2"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // The number is set to the right in eight columns: seven spaces and the 7.
    EXPECT_TRUE(contains(listed.out, "       7  127.0.0.1")) << listed.out;

    const std::string file = utf8(m_dir.path() / "terminal 7.zuconf");
    const auto got = zuconf({"get", "-t", "7", "-o", file, "--wait", "20"});
    ASSERT_EQ(got.exitCode, 0) << got.err;
    EXPECT_TRUE(contains(got.err, "Configuração do terminal 7 gravada em ")) << got.err;
    EXPECT_FALSE(contains(got.out + got.err, "wpa-key")) << "a secret in the output";
    // Goes past the printed messages: the saved text, parsed again, must give back exactly the
    // record the terminal was given.
    EXPECT_EQ(parseFile(readSmallFile(file, 1 << 20)).record.content(), test::sampleRecord(7));
#if !defined(_WIN32)
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
#endif

    const auto shown = zuconf({"show", file});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    // The mask has eight asterisks whatever the length of the secret: the key has nine characters
    // and the password five, and both look the same.
    EXPECT_TRUE(contains(shown.out, "WPA/WPA2: ********\n")) << shown.out;
    EXPECT_TRUE(contains(shown.out, "Senha Adm.: ********\n")) << shown.out;
    EXPECT_FALSE(contains(shown.out + shown.err, "wpa-key")) << shown.out;
    const auto revealed = zuconf({"show", file, "--show-secrets"});
    ASSERT_EQ(revealed.exitCode, 0) << revealed.err;
    EXPECT_TRUE(contains(revealed.out, "WPA/WPA2: \"wpa-key!9\"\n")) << revealed.out;
    EXPECT_TRUE(contains(revealed.out, "Senha Adm.: 12345\n")) << revealed.out;
}

// diff's statuses: 0 equal, 1 different (a secret masked unless asked for), 2 for a file that
// cannot be read; a bad file stops every command with 2.
TEST_F(ZuconfProgram, ExitStatusesOfDiffAndOfABadFile) {
    SavedConfig saved;
    saved.terminal = 7;
    saved.record = test::recordOf(test::sampleRecord(7));
    const QByteArray good = formatFile(saved);
    const std::string a = utf8(m_dir.path() / "a.zuconf");
    const std::string b = utf8(m_dir.path() / "b.zuconf");
    const std::string bad = utf8(m_dir.path() / "bad.zuconf");
    const std::string edited = utf8(m_dir.path() / "edited.zuconf");
    writePrivateFile(a, good);
    SavedConfig other = saved;
    std::string otherKey = test::sampleRecord(7);
    // The key takes nine bytes from offset 115. "outra" has five, so four zeros fill it up and
    // every later field stays in place. The explicit 9 is needed, since a string built from the
    // literal alone would stop at the first zero.
    otherKey.replace(115, 9, std::string("outra\0\0\0\0", 9));
    other.record = test::recordOf(otherKey);
    writePrivateFile(b, formatFile(other));
    // Changes the readable field but not the hexadecimal record, so the file contradicts itself.
    // In b both were formatted from the changed record and agree.
    writePrivateFile(edited, QByteArray(good).replace("\"wpa-key!9\"", "\"outra\""));
    // 99999 is above 65535, the highest port. The replacement is made on a copy, since replace
    // alters the array it is called on.
    writePrivateFile(bad, QByteArray(good).replace("Porta: 1001", "Porta: 99999"));
    const std::string missing = utf8(m_dir.path() / "nenhum.zuconf");

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // a part of standard output
        std::string err;  // a part of standard error
    };
    // The edited file shows the choice between its halves: with neither option it is refused with
    // 2, --prefer-fields takes "outra" and differs from a with 1, and --prefer-record takes the
    // hexadecimal and equals a with 0. The last row lacks the second file, and just its status and
    // some message are checked.
    const std::vector<Case> cases{
        {{"diff", a, a}, 0, "Iguais.\n", ""},
        {{"diff", a, b}, 1, "WPA/WPA2: ******** -> ********\n", ""},
        {{"diff", a, b, "--show-secrets"}, 1, "WPA/WPA2: \"wpa-key!9\" -> \"outra\"\n", ""},
        {{"diff", a, bad}, 2, "", ", linha 10: valor \"99999\" inválido para \"Porta\""},
        {{"diff", a, missing}, 2, "", "nenhum.zuconf\": arquivo ou pasta inexistente"},
        {{"diff", a, edited},
         2,
         "",
         "o campo \"WPA/WPA2\" diz ********, mas o registro em hexadecimal diz ********"},
        {{"diff", a, edited, "--prefer-fields"}, 1, "WPA/WPA2: ******** -> ********\n", ""},
        {{"diff", a, edited, "--prefer-record"}, 0, "Iguais.\n", ""},
        {{"show", bad}, 2, "", ", linha 10: valor \"99999\" inválido para \"Porta\""},
        {{"put", "-t", "7", bad, "--wait", "0"}, 2, "", "inválido para \"Porta\""},
        {{"diff", a}, 2, "", ""},
    };
    for (const Case& c : cases) {
        const auto r = zuconf(c.args);
        EXPECT_EQ(r.exitCode, c.status) << c.args[0] << ' ' << c.args.back() << '\n' << r.err;
        EXPECT_TRUE(contains(r.out, c.out)) << r.out;
        EXPECT_TRUE(contains(r.err, c.err)) << r.err;
        if (c.status == 2) {
            EXPECT_FALSE(r.err.empty()) << "no message for status 2";
        }
        // Looks at the last argument alone, so a row that asks for secrets must put --show-secrets
        // at the end. In all other rows neither key may appear in either stream, error messages
        // included.
        if (c.args.back() != "--show-secrets") {
            EXPECT_FALSE(contains(r.out + r.err, "wpa-key") || contains(r.out + r.err, "outra"))
                << r.out;
        }
    }
}

}  // namespace
}  // namespace zu::conf
