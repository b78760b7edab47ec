// The zutftp program against Debian's tftpd-hpa on 127.0.0.1: what arrives, what it prints
// first, and its exit code.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TftpdServer.h"
#include "tools/zutftp/PutClient.h"

namespace zu::test {
namespace {

namespace fs = std::filesystem;

// Runs uploads against a real tftpd-hpa on the loopback address and compares the stored bytes, the
// printed lines and the exit code. The fixture gives each test its own upload folder, source
// folder and server. Most tests start the program as a child process; the options case calls the
// client function directly, because it checks result fields that the program's output doesn't
// carry. The command-line tests at the end need no tftpd-hpa and so run even where the fixture's
// tests are skipped.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string firstLine(const std::string& out) { return out.substr(0, out.find('\n')); }

// The i / 512 term makes neighbouring 512-byte stretches differ. Without it the pattern would
// repeat every 256 bytes, and a lost or swapped 512-byte block would go unnoticed. With it, byte 0
// is 0 and byte 512 is 1; the whole pattern repeats only after 131072 bytes.
std::string content(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7919 + i / 512) & 0xFF);
    return s;
}

class TftpdTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed assertion here also keeps the test body from running, so the tests
        // can rely on both folders and a started server.
        if (const auto why = TftpdServer::skipReason(); !why.empty()) GTEST_SKIP() << why;
        fs::create_directory(m_upload);
        fs::create_directory(m_local);
        ASSERT_TRUE(m_server.start()) << "tftpd-hpa did not start";
    }

    // Passes only the port and the address, so these runs use the program's default block size and
    // options.
    ProcessResult zutftp(const std::string& path) {
        return runProcess(ZUTFTP_PATH,
                          {"-p", std::to_string(m_server.port()), "-i", "127.0.0.1", "put", path});
    }

    // The order matters: members are initialised as declared, and both paths and the server are
    // built from the ones above them. The folders themselves are created in SetUp, before the
    // server starts.
    TempDir m_dir;
    fs::path m_upload = m_dir.path() / "upload";
    // The blank in the folder name puts one in every local path handed to the program.
    fs::path m_local = m_dir.path() / "local dir";
    TftpdServer m_server{m_upload};
};

TEST_F(TftpdTest, FilesWithBlanksAndColonsArriveByteForByte) {
    struct Case {
        std::string name;
        std::size_t size;
    };
    // With the default 1428-byte blocks, 70000 bytes make 49 full blocks and a last one of 28,
    // 1024 bytes fit in a single short block, and the empty file is sent as one DATA packet
    // without payload.
    for (const Case& c :
         {Case{"fw image v2.bin", 70000}, Case{"fw:v3.bin", 1024}, Case{"empty.bin", 0}}) {
        SCOPED_TRACE(c.name);
        const std::string data = content(c.size);
        const fs::path local = m_local / c.name;
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before the child process opens it.
        std::ofstream(local, std::ios::binary) << data;

        const ProcessResult r = zutftp(local.string());
        EXPECT_EQ(r.exitCode, 0);
        // Only the start of the line is compared, since the elapsed time that follows differs from
        // run to run.
        EXPECT_TRUE(firstLine(r.out).starts_with("Enviado com sucesso: " + std::to_string(c.size) +
                                                 " bytes em "))
            << r.out;
        // Compared inside EXPECT_TRUE so that a mismatch doesn't print the whole binary content.
        EXPECT_TRUE(readAll(m_upload / c.name) == data) << "stored file differs";
    }
}

TEST_F(TftpdTest, MissingLocalFileIsReportedAndNothingIsSent) {
    const fs::path local = m_local / "nao existe.bin";
    const ProcessResult r = zutftp(local.string());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(firstLine(r.out), "Erro: arquivo local não encontrado: \"" + local.string() + "\"");
    EXPECT_FALSE(fs::exists(m_upload / "nao existe.bin"));
}

TEST_F(TftpdTest, ServerRefusalIsReportedWithItsCodeAndText) {
    // tftpd-hpa overwrites only files that everybody may write.
    const fs::path guarded = m_upload / "guarded.bin";
    std::ofstream(guarded, std::ios::binary) << "old";
    // Replaces the whole mode, leaving no write permission for group and others, which is what
    // makes the server refuse.
    fs::permissions(guarded, fs::perms::owner_read | fs::perms::owner_write);
    std::ofstream(m_local / "guarded.bin", std::ios::binary) << content(600);

    const ProcessResult r = zutftp((m_local / "guarded.bin").string());
    EXPECT_EQ(r.exitCode, 1);
    // The text after the colon comes from the server, so it isn't pinned.
    EXPECT_TRUE(
        firstLine(r.out).starts_with("Erro do servidor 127.0.0.1: código 2 (acesso negado): "))
        << r.out;
    EXPECT_EQ(readAll(guarded), "old");
}

// tftpd-hpa takes blksize and tsize but not windowsize; with --blocksize it grants less.
TEST_F(TftpdTest, OptionsAreUsedAsFarAsTftpdHpaGrantsThem) {
    TempDir limitedDir;
    // A second server with its own folder, running beside the fixture's, so that one table can
    // cover both.
    TftpdServer limited(limitedDir.path(), {"--blocksize", "1024"});
    ASSERT_TRUE(limited.start());
    struct Case {
        const char* what;
        bool offer;
        std::size_t offeredBlock;
        const TftpdServer* server;
        const fs::path* dir;
        // The size expected after negotiation, as opposed to the one offered: 1428 offered to the
        // limited server ends as 1024, and with options off the protocol's 512 applies.
        std::size_t blockSize;
        bool granted;
    };
    const Case cases[] = {
        {"every option offered", true, 1428, &m_server, &m_upload, 1428, true},
        {"options off", false, 1428, &m_server, &m_upload, 512, false},
        {"the largest block", true, 65464, &m_server, &m_upload, 65464, true},
        {"a server with a smaller limit", true, 1428, &limited, &limitedDir.path(), 1024, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh name per case, fw1.bin to fw4.bin, because three cases store into the same
        // folder and an earlier upload must not pass for a later one.
        const std::string name = "fw" + std::to_string(++n) + ".bin";
        // Long enough for several blocks at every size: 586 blocks of 512 bytes, but still 5 of
        // 65464.
        const std::string data = content(300000);
        std::ofstream(m_local / name, std::ios::binary) << data;
        tftp::ClientOptions options;
        options.port = c.server->port();
        options.offerOptions = c.offer;
        options.blockSize = c.offeredBlock;
        std::ostringstream progress;
        const auto r = tftp::putFile("127.0.0.1", (m_local / name).string(), options, progress);
        EXPECT_EQ(r.kind, tftp::PutResult::Kind::Sent)
            << tftp::outcomeLine(r, "127.0.0.1", name) << "\n"
            << progress.str();
        EXPECT_EQ(r.blockSize, c.blockSize);
        EXPECT_EQ(r.windowSize, 1u);
        EXPECT_EQ(r.optionsGranted, c.granted);
        EXPECT_FALSE(r.fellBack);
        EXPECT_TRUE(readAll(*c.dir / name) == data) << "stored file differs";
    }
}

TEST_F(TftpdTest, StandardOutputHoldsOnlyTheOutcomeAndProgressGoesToStandardError) {
    const std::string data = content(50000);
    std::ofstream(m_local / "fw.bin", std::ios::binary) << data;
    const ProcessResult r = zutftp((m_local / "fw.bin").string());
    EXPECT_EQ(r.exitCode, 0);
    const std::string outcome = firstLine(r.out);
    EXPECT_TRUE(outcome.starts_with("Enviado com sucesso: 50000 bytes em ")) << r.out;
    // The outcome line and its line feed are all of standard output, so a caller can read it
    // without filtering.
    EXPECT_EQ(r.out, outcome + "\n");
    // Not a terminal: plain lines, the final state, then the outcome.
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("zutftp: blocos de 1428 bytes, janela de 1 bloco\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("zutftp: 50000 de 50000 bytes enviados (100%)"), std::string::npos)
        << r.err;
    // The leading line feed checks that the outcome starts on a line of its own, after the last
    // progress line.
    EXPECT_TRUE(r.err.ends_with("\n" + outcome + "\n")) << r.err;
    EXPECT_TRUE(readAll(m_upload / "fw.bin") == data);
}

TEST(ZutftpCommandLine, HelpPrintsTheUsageAndSucceeds) {
    for (const char* option : {"-h", "--help"}) {
        const ProcessResult r = runProcess(ZUTFTP_PATH, {option});
        EXPECT_EQ(r.exitCode, 0) << option;
        EXPECT_EQ(firstLine(r.out), "Uso: zutftp -i <endereço> put <arquivo>") << option;
        EXPECT_NE(r.out.find("-n "), std::string::npos) << option;
    }
}

TEST(ZutftpCommandLine, BadArgumentsPrintUsageAndFail) {
    // The first element names its type because the loop deduces the list's type from it; the bare
    // braces after it could not supply one. The last case starts like --help but must not be taken
    // for it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"-i", "127.0.0.1", "get", "x"},
                                                 {"-i", "127.0.0.1", "put"},
                                                 {"-z", "127.0.0.1", "put", "x"},
                                                 {"--helpme", "127.0.0.1", "put", "x"}}) {
        const ProcessResult r = runProcess(ZUTFTP_PATH, args);
        // Usage errors exit with 2, apart from the 1 of a failed transfer.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(firstLine(r.out).starts_with("Erro: ")) << r.out;
        EXPECT_NE(r.out.find("Uso: zutftp -i <endereço> put <arquivo>"), std::string::npos);
    }
}

TEST(ZutftpCommandLine, NoServerFailsWithItsOwnLine) {
    // A port where nobody answers: the first line says so and the exit code is not 0.
    asio::io_context io;
    // Port 0 lets the system pick a free port. The socket stays open but is never read, so
    // requests vanish silently instead of being rejected as sent to a closed port.
    asio::ip::udp::socket silent(io, {asio::ip::make_address("127.0.0.1"), 0});
    TempDir dir;
    const auto file = dir.path() / "fw.bin";
    std::ofstream(file) << "x";
    const ProcessResult r =
        runProcess(ZUTFTP_PATH, {"-p", std::to_string(silent.local_endpoint().port()), "-t", "100",
                                 "-r", "2", "-i", "127.0.0.1", "put", file.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(firstLine(r.out), "Erro: sem resposta do servidor 127.0.0.1 (tempo esgotado)");
}

}  // namespace
}  // namespace zu::test
