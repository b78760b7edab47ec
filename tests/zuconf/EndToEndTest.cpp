// zuconf's commands against the real link library and emulated terminals on 127.0.0.1, in
// this process: a record kept and restored byte for byte, one configuration copied to many
// terminals keeping their own fields, and terminals that stay silent or drop mid-write.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <iomanip>
#include <memory>
#include <sstream>
#include <thread>

#include "emulator/Emulator.h"
#include "link/ZuCommLink.h"
#include "protocol/StartingRecord.h"
#include "tests/support/Environment.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPeer.h"
#include "tests/support/WaitUntil.h"
#include "tests/zuconf/Records.h"
#include "zuconf/Commands.h"
#include "zuconf/FileFormat.h"
#include "zuconf/PrivateFile.h"

namespace zu::conf {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string utf8(const fs::path& p) {
    const auto u = p.u8string();
    return std::string(u.begin(), u.end());
}

// A terminal that says hello and then answers nothing; or, with a record, one that answers
// configuration requests and drops its connection (abortively) once a write is announced.
// Either sends heartbeats, as a terminal does, so that the link keeps it.
class ScriptedTerminal {
public:
    ScriptedTerminal(uint16_t port, int number, std::string record = {})
        : m_record(std::move(record)) {
        EXPECT_TRUE(m_peer.connect(port));
        EXPECT_TRUE(m_peer.sendHello(static_cast<uint8_t>(number)));
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedTerminal() {
        m_stop = true;
        m_thread.join();
    }
    ScriptedTerminal(const ScriptedTerminal&) = delete;
    ScriptedTerminal& operator=(const ScriptedTerminal&) = delete;

    bool dropped() const { return m_dropped; }

private:
    void serve() {
        auto nextHeartbeat = std::chrono::steady_clock::now();
        while (!m_stop && !m_dropped) {
            if (std::chrono::steady_clock::now() >= nextHeartbeat) {
                m_peer.sendFrame(proto::FrameType::Heartbeat);
                nextHeartbeat += 500ms;
            }
            const auto frame = m_peer.nextFrame(20ms);
            if (!frame || m_record.empty()) continue;
            if (frame->type == proto::FrameType::ConfigRequest) {
                m_peer.sendData(
                    {reinterpret_cast<const uint8_t*>(m_record.data()), m_record.size()});
            } else if (frame->type == proto::FrameType::ConfigAnnounce) {
                m_peer.reset();
                m_dropped = true;
            }
        }
    }

    zu::test::TestPeer m_peer;
    std::string m_record;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_dropped{false};
    std::thread m_thread;
};

class ZuconfEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        zu::test::setEnv("ZUCOMM_PORT", "0");
        zu::test::setEnv("ZUCOMM_BIND", "127.0.0.1");
        zu::test::setEnv("ZUCOMM_SLOTS", "64");
        ASSERT_NE(m_link.ConfigZu(0, 0), 0);
        m_port = static_cast<uint16_t>(std::stoi(m_link.ZuPorta()));
    }
    void TearDown() override {
        m_scripted.clear();
        m_emulator.reset();
        m_link.ZuClose();
        for (const char* name : {"ZUCOMM_PORT", "ZUCOMM_BIND", "ZUCOMM_SLOTS"})
            zu::test::unsetEnv(name);
    }

    emu::Terminal& addTerminal(int number, std::string record) {
        if (!m_emulator) m_emulator = std::make_unique<emu::Emulator>();
        emu::TerminalOptions o;
        o.number = number;
        o.port = m_port;
        o.config = std::move(record);
        o.rebootMs = 50;
        o.reconnectMinMs = 20;
        o.reconnectMaxMs = 100;
        return m_emulator->add(o);
    }

    // Runs a command line as the program would, on this test's open link; the backups of a
    // write go to this test's folder.
    int run(std::vector<std::string> args, SessionTiming timing = {}) {
        if ((args[0] == "put" || args[0] == "apply" || args[0] == "restore") &&
            std::find(args.begin(), args.end(), "--backup-dir") == args.end()) {
            args.push_back("--backup-dir");
            args.push_back(backups());
        }
        const auto parsed = parseCommandLine(args);
        if (!std::holds_alternative<Command>(parsed)) {
            ADD_FAILURE() << "not a command";
            return -1;
        }
        m_out.str({});
        m_err.str({});
        Environment env{m_link, m_out, m_err, timing, false, [] { return std::string("hoje"); }};
        return runCommand(std::get<Command>(parsed), env);
    }

    std::string backups() const { return utf8(m_dir.path() / "copias"); }

    ZuCommLink m_link;
    uint16_t m_port = 0;
    std::unique_ptr<emu::Emulator> m_emulator;
    std::vector<std::unique_ptr<ScriptedTerminal>> m_scripted;
    std::ostringstream m_out, m_err;
    zu::test::TempDir m_dir;
};

TEST_F(ZuconfEndToEnd, GetPutGetGivesTheSameRecordByteForByte) {
    const std::string original = test::sampleRecord(7);
    emu::Terminal& terminal = addTerminal(7, original);
    const std::string backup = utf8(m_dir.path() / "t7.zuconf");
    ASSERT_EQ(run({"get", "-t", "7", "-o", backup}), kExitOk) << m_err.str();
    EXPECT_EQ(parseFile(readSmallFile(backup, 1 << 20)).record.content(), original);
    EXPECT_EQ(m_err.str().find("wpa-key"), std::string::npos);

    // A mistake written to the terminal: another file with two fields changed by hand.
    QByteArray wrong = readSmallFile(backup, 1 << 20);
    wrong.replace("Tipo De Display: 40x2", "Tipo De Display: 16x2");
    wrong.replace("\"wpa-key!9\"", "\"errada\"");
    const std::string mistake = utf8(m_dir.path() / "wrong.zuconf");
    writePrivateFile(mistake, wrong);
    // Its field lines no longer say what its bytes hold: refused until told which wins.
    ASSERT_EQ(run({"put", "-t", "7", mistake}), kExitError) << m_err.str();
    EXPECT_NE(m_err.str().find("o campo \"Tipo De Display\" diz 16x2, mas o registro em "
                               "hexadecimal diz 40x2"),
              std::string::npos)
        << m_err.str();
    EXPECT_EQ(terminal.configWrites(), 0);
    ASSERT_EQ(run({"put", "-t", "7", mistake, "--prefer-fields"}), kExitOk) << m_err.str();
    EXPECT_EQ(terminal.configWrites(), 1);
    EXPECT_NE(terminal.configRecord(), original);
    EXPECT_EQ(m_out.str().find("errada"), std::string::npos) << "a secret in the output";

    // The backup brings every byte back, reserved bytes and tail included.
    ASSERT_EQ(run({"put", "-t", "7", backup}), kExitOk) << m_err.str();
    EXPECT_EQ(terminal.configRecord(), original);
    ASSERT_EQ(run({"diff", "-t", "7", backup}), kExitOk) << m_out.str() << m_err.str();
    EXPECT_EQ(m_out.str(), "Iguais.\n");
    const std::string again = utf8(m_dir.path() / "again.zuconf");
    ASSERT_EQ(run({"get", "-t", "7", "-o", again}), kExitOk) << m_err.str();
    EXPECT_EQ(parseFile(readSmallFile(again, 1 << 20)).record.content(), original);
}

TEST_F(ZuconfEndToEnd, ListShowsSlotNumberAndAddress) {
    addTerminal(4, {});
    addTerminal(9, {});
    ASSERT_TRUE(zu::test::waitUntil([&] {
        run({"list", "--wait", "0"});
        return m_out.str().find("  9  127.0.0.1") != std::string::npos &&
               m_out.str().find("  4  127.0.0.1") != std::string::npos;
    }));
    EXPECT_EQ(m_out.str().rfind("slot  terminal  endereço\n", 0), 0u) << m_out.str();
}

TEST_F(ZuconfEndToEnd, KeepIdentityKeepsEachTargetsOwnFields) {
    addTerminal(7, test::sampleRecord(7));
    std::vector<emu::Terminal*> targets;
    for (int n = 8; n <= 10; ++n) {
        std::string own = test::sampleRecord(n).substr(0, 183);
        own[0] = char(n - 8);  // keyboards 16 teclas, 20 teclas, numerico
        own.replace(47, 11, std::string(11, '\0'));
        own.replace(47, 5, "Velha");
        targets.push_back(&addTerminal(n, own));
    }
    const std::string shop = utf8(m_dir.path() / "shop.zuconf");
    ASSERT_EQ(run({"get", "-t", "7", "-o", shop}), kExitOk) << m_err.str();

    // A dry run shows what would change and writes nothing.
    ASSERT_EQ(run({"put", "-t", "8", shop, "--keep-identity", "--dry-run"}), kExitOk);
    EXPECT_NE(m_out.str().find("SSID - Nome da Rede Wireless: \"Velha\" -> \"Ofiçina \\\"A\\\"\""),
              std::string::npos)
        << m_out.str();
    EXPECT_EQ(m_out.str().find("MAC"), std::string::npos) << m_out.str();
    EXPECT_EQ(targets[0]->configWrites(), 0);

    const std::vector<std::string> before{targets[0]->configRecord(), targets[1]->configRecord(),
                                          targets[2]->configRecord()};
    ASSERT_EQ(run({"apply", shop, "-t", "8-10", "--keep-identity"}), kExitOk) << m_err.str();
    const std::string source = test::sampleRecord(7);
    for (size_t i = 0; i < targets.size(); ++i) {
        const std::string now = targets[i]->configRecord();
        const std::string& own = before[i];
        ASSERT_EQ(now.size(), 183u);
        for (int p = 1; p <= 183; ++p) {
            const bool identity = p == 1 || p == 2 || (p >= 26 && p <= 35) || (p >= 16 && p <= 18);
            EXPECT_EQ(now[size_t(p - 1)], (identity ? own : source)[size_t(p - 1)])
                << "terminal " << 8 + i << " position " << p;
        }
    }
    EXPECT_NE(m_out.str().find("      10                 1  ok"), std::string::npos)
        << m_out.str() << m_err.str();
}

// Twenty terminals: one says hello and never answers, one (13) drops its connection when the
// write is announced; both are reported as failed and the eighteen others are written and
// checked. The apply first waits its 5 s for terminal 30, which never comes, so every terminal
// sits idle longer than the 6 s after which an emulated terminal that heard nothing from the
// host redials: the link's heartbeats must keep them. The silent one sits early, where the
// terminal after it is asked right at that moment, and late.
class ZuconfApplyPastFailures : public ZuconfEndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(ZuconfApplyPastFailures, GoesOnPastASilentTerminalAndOneThatDrops) {
    const int silent = GetParam();
    constexpr int dropping = 13;
    std::vector<emu::Terminal*> emulated;
    ScriptedTerminal* drops = nullptr;
    for (int n = 1; n <= 20; ++n) {
        if (n == silent) {
            m_scripted.push_back(std::make_unique<ScriptedTerminal>(m_port, n));
        } else if (n == dropping) {
            m_scripted.push_back(std::make_unique<ScriptedTerminal>(
                m_port, n, test::sampleRecord(n).substr(0, 183)));
            drops = m_scripted.back().get();
        } else {
            emulated.push_back(&addTerminal(n, test::sampleRecord(n).substr(0, 183)));
        }
    }
    std::string config = test::sampleRecord(1).substr(0, 183);
    config.replace(47, 11, "Nova rede\0\0", 11);
    const std::string file = utf8(m_dir.path() / "new.zuconf");
    SavedConfig saved;
    saved.record = test::recordOf(config);
    writePrivateFile(file, formatFile(saved));

    SessionTiming quick;
    quick.replyBound = 1000ms;
    ASSERT_EQ(run({"apply", file, "-t", "1-20,30", "--keep-identity", "--reconnect", "3"}, quick),
              kExitFailed)
        << m_err.str();
    EXPECT_TRUE(drops->dropped()) << m_err.str();
    for (emu::Terminal* t : emulated) {
        EXPECT_EQ(t->configWrites(), 1)
            << "terminal " << t->number() << ", redials " << t->reconnects() << '\n'
            << m_out.str() << m_err.str();
        EXPECT_EQ(t->configRecord().substr(47, 11), std::string("Nova rede\0\0", 11))
            << t->number();
    }
    const std::string table = m_out.str();
    const auto row = [](int terminal, const char* changed, const std::string& result) {
        std::ostringstream line;
        line << std::setw(8) << terminal << "  " << std::setw(16) << changed << "  " << result;
        return line.str();
    };
    EXPECT_NE(table.find(row(silent, "-", "falhou: não respondeu ao pedido de configuração")),
              std::string::npos)
        << table;
    // The record may still be handed to the link before the reset is seen.
    EXPECT_TRUE(table.find(row(dropping, "1", "falhou: desconectou durante a gravação")) !=
                    std::string::npos ||
                table.find(row(dropping, "1", "falhou: não voltou depois da gravação")) !=
                    std::string::npos)
        << table;
    EXPECT_NE(table.find(row(30, "-", "falhou: não está conectado")), std::string::npos) << table;
    EXPECT_NE(table.find(row(silent + 1, "1", "ok")), std::string::npos) << table;
    EXPECT_NE(table.find(row(20, "1", "ok")), std::string::npos) << table;
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 23) << table;
    EXPECT_NE(table.find("Cópia de segurança da configuração anterior em " + backups()),
              std::string::npos)
        << table;
    EXPECT_NE(m_err.str().find("[21/21] Terminal 30"), std::string::npos) << m_err.str();
}

INSTANTIATE_TEST_SUITE_P(SilentAt, ZuconfApplyPastFailures, ::testing::Values(6, 15));

TEST_F(ZuconfEndToEnd, AnUnknownTerminalIsAnErrorAndNothingIsSent) {
    emu::Terminal& terminal = addTerminal(7, test::sampleRecord(7));
    const std::string file = utf8(m_dir.path() / "t7.zuconf");
    ASSERT_EQ(run({"get", "-t", "7", "-o", file}), kExitOk) << m_err.str();
    EXPECT_EQ(run({"get", "-t", "8", "--wait", "0", "-o", utf8(m_dir.path() / "t8")}), kExitError);
    EXPECT_EQ(m_err.str(), "Erro: o terminal 8 não está conectado (esperado por 0 s).\n");
    EXPECT_FALSE(fs::exists(m_dir.path() / "t8"));
    EXPECT_EQ(run({"put", "-t", "8", file, "--wait", "0"}), kExitError);
    EXPECT_EQ(run({"diff", file, "-t", "8", "--wait", "0"}), kExitError);
    EXPECT_EQ(terminal.configWrites(), 0);
}

// A bad file stops the command before any terminal is asked or written.
TEST_F(ZuconfEndToEnd, ABadFileChangesNothing) {
    emu::Terminal& terminal = addTerminal(7, test::sampleRecord(7));
    const std::string file = utf8(m_dir.path() / "t7.zuconf");
    ASSERT_EQ(run({"get", "-t", "7", "-o", file}), kExitOk) << m_err.str();
    QByteArray bad = readSmallFile(file, 1 << 20);
    bad.replace("Porta: 1001", "Porta: 99999");
    writePrivateFile(file, bad);
    for (const auto& args : std::vector<std::vector<std::string>>{{"put", "-t", "7", file},
                                                                  {"apply", file, "-t", "7"},
                                                                  {"show", file},
                                                                  {"diff", file, "-t", "7"}}) {
        EXPECT_EQ(run(args), kExitError) << args[0];
        EXPECT_NE(m_err.str().find(", linha 10: valor \"99999\" inválido para \"Porta\""),
                  std::string::npos)
            << m_err.str();
    }
    EXPECT_EQ(terminal.configWrites(), 0);
}

// MAC and IP Terminal of a record as the terminal holds them.
std::string addressesOf(const std::string& record) { return record.substr(25, 10); }

// One record written to several terminals keeps each target's identity unless the command line
// says otherwise; one terminal whose addresses the file would change needs an option saying
// which, and is refused (status 2, nothing written) without it.
TEST_F(ZuconfEndToEnd, ARecordForManyKeepsEachTargetsAddresses) {
    addTerminal(7, test::sampleRecord(7));
    emu::Terminal& eight = addTerminal(8, test::sampleRecord(8));
    emu::Terminal& nine = addTerminal(9, test::sampleRecord(9));
    const std::string file = utf8(m_dir.path() / "t7.zuconf");
    ASSERT_EQ(run({"get", "-t", "7", "-o", file}), kExitOk) << m_err.str();
    QByteArray renamed = readSmallFile(file, 1 << 20);
    renamed.replace("\"Ofiçina \\\"A\\\"\"", "\"Loja\"");
    writePrivateFile(file, renamed);

    ASSERT_EQ(run({"apply", file, "-t", "8-9", "--prefer-fields"}), kExitOk) << m_err.str();
    for (emu::Terminal* t : {&eight, &nine}) {
        EXPECT_EQ(t->configWrites(), 1);
        EXPECT_EQ(addressesOf(t->configRecord()), addressesOf(test::sampleRecord(t->number())));
        EXPECT_EQ(t->configRecord().substr(47, 5), std::string("Loja\0", 5));
    }
    ASSERT_EQ(run({"diff", "-t", "8", "-t", "9"}), kExitFailed);
    EXPECT_NE(m_out.str().find("MAC: 2:5A:55:0:0:8 -> 2:5A:55:0:0:9"), std::string::npos)
        << m_out.str();

    const struct {
        std::vector<std::string> args;
        int status;
        bool written;
    } cases[] = {
        {{"put", "-t", "8", file, "--prefer-fields"}, kExitError, false},
        {{"apply", file, "-t", "8", "--prefer-fields"}, kExitError, false},
        {{"put", "-t", "8", file, "--prefer-fields", "--dry-run"}, kExitError, false},
        {{"put", "-t", "8", file, "--prefer-fields", "--copy-identity"}, kExitOk, true},
    };
    for (const auto& c : cases) {
        const int writes = eight.configWrites();
        EXPECT_EQ(run(c.args), c.status) << c.args.back() << '\n' << m_err.str();
        EXPECT_EQ(eight.configWrites(), writes + (c.written ? 1 : 0)) << c.args.back();
        if (c.written) continue;
        EXPECT_NE(m_err.str().find("MAC: 2:5A:55:0:0:8 -> 2:5A:55:0:0:7"), std::string::npos)
            << m_err.str();
        EXPECT_NE(m_err.str().find("IP Terminal: 192.168.0.8 -> 192.168.0.7"), std::string::npos)
            << m_err.str();
        EXPECT_NE(m_err.str().find("--copy-identity"), std::string::npos) << m_err.str();
        EXPECT_EQ(addressesOf(eight.configRecord()), addressesOf(test::sampleRecord(8)));
    }
    EXPECT_EQ(addressesOf(eight.configRecord()), addressesOf(test::sampleRecord(7)));
}

// A terminal that already holds the record is not written (a write restarts it) unless forced.
TEST_F(ZuconfEndToEnd, ATerminalThatAlreadyHoldsTheRecordIsNotWrittenUnlessForced) {
    emu::Terminal& terminal = addTerminal(7, test::sampleRecord(7));
    const std::string file = utf8(m_dir.path() / "t7.zuconf");
    ASSERT_EQ(run({"get", "-t", "7", "-o", file}), kExitOk) << m_err.str();
    ASSERT_EQ(run({"put", "-t", "7", file}), kExitOk) << m_err.str();
    EXPECT_EQ(terminal.configWrites(), 0);
    EXPECT_NE(m_out.str().find("       7                 0  igual, não gravado\n"),
              std::string::npos)
        << m_out.str();
    EXPECT_NE(m_err.str().find("já tem esta configuração, nada gravado"), std::string::npos);
    EXPECT_FALSE(fs::exists(backups())) << "a backup of a terminal nothing was written to";
    ASSERT_EQ(run({"put", "-t", "7", file, "--force"}), kExitOk) << m_err.str();
    EXPECT_EQ(terminal.configWrites(), 1);
    EXPECT_NE(m_out.str().find("       7                 0  ok\n"), std::string::npos)
        << m_out.str();
}

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Every write first saves each target's record into a new dated folder that the report names;
// restore writes that folder back, each file to its terminal, byte for byte.
TEST_F(ZuconfEndToEnd, AWriteBacksUpEachTargetFirstAndRestoreBringsItBack) {
    addTerminal(7, test::sampleRecord(7));
    std::vector<emu::Terminal*> targets;
    for (int n = 8; n <= 10; ++n)
        targets.push_back(&addTerminal(n, test::sampleRecord(n).substr(0, 200)));
    const std::string file = utf8(m_dir.path() / "t7.zuconf");
    ASSERT_EQ(run({"get", "-t", "7", "-o", file}), kExitOk) << m_err.str();

    QByteArray renamed = readSmallFile(file, 1 << 20);
    renamed.replace("\"Ofiçina \\\"A\\\"\"", "\"Loja\"");
    writePrivateFile(file, renamed);

    ASSERT_EQ(run({"apply", file, "-t", "8-10", "--prefer-fields"}), kExitOk) << m_err.str();
    const auto dated = filesIn(backups());
    ASSERT_EQ(dated.size(), 1u);
    EXPECT_NE(m_out.str().find("Cópia de segurança da configuração anterior em " +
                               utf8(dated.front()) + "\n"),
              std::string::npos)
        << m_out.str();
    const auto saved = filesIn(dated.front());
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].filename(), "terminal-10-025A5500000A.zuconf");
    for (emu::Terminal* t : targets) {
        const SavedConfig back = parseFile(readSmallFile(
            utf8(dated.front() /
                 ("terminal-" + std::to_string(t->number()) + "-025A5500000" +
                  (t->number() == 10 ? "A" : std::to_string(t->number())) + ".zuconf")),
            1 << 20));
        EXPECT_EQ(back.terminal, t->number());
        EXPECT_EQ(back.record.content(), test::sampleRecord(t->number()).substr(0, 200));
        EXPECT_NE(t->configRecord(), back.record.content());
    }

    // The restore backs up what it overwrites too, in a folder of its own.
    ASSERT_EQ(run({"restore", utf8(dated.front())}), kExitOk) << m_err.str();
    for (emu::Terminal* t : targets) {
        EXPECT_EQ(t->configRecord(), test::sampleRecord(t->number()).substr(0, 200));
        EXPECT_EQ(t->configWrites(), 2);
    }
    EXPECT_EQ(filesIn(backups()).size(), 2u);

    // Without a backup nothing is saved; an empty folder is nothing to restore.
    ASSERT_EQ(run({"apply", file, "-t", "8-10", "--prefer-fields", "--no-backup"}), kExitOk)
        << m_err.str();
    EXPECT_EQ(filesIn(backups()).size(), 2u);
    EXPECT_EQ(m_out.str().find("Cópia de segurança"), std::string::npos) << m_out.str();
    fs::create_directory(m_dir.path() / "vazia");
    EXPECT_EQ(run({"restore", utf8(m_dir.path() / "vazia")}), kExitError);
    EXPECT_NE(m_err.str().find("nenhum arquivo .zuconf em "), std::string::npos) << m_err.str();
}

// get of a list or of every connected terminal: a file each in the folder, named by number and
// MAC, and a line each; a terminal that is not there fails its line and the command.
TEST_F(ZuconfEndToEnd, GetsManyTerminalsIntoAFolder) {
    for (int n : {3, 5, 6}) addTerminal(n, test::sampleRecord(n));
    const fs::path folder = m_dir.path() / "frota" / "hoje";
    ASSERT_EQ(run({"get", "-t", "3,5-6,30", "-o", utf8(folder), "--wait", "1"}), kExitFailed)
        << m_err.str();
    EXPECT_EQ(filesIn(folder).size(), 3u);
    for (int n : {3, 5, 6}) {
        const std::string name =
            "terminal-" + std::to_string(n) + "-025A5500000" + std::to_string(n) + ".zuconf";
        EXPECT_EQ(parseFile(readSmallFile(utf8(folder / name), 1 << 20)).record.content(),
                  test::sampleRecord(n));
        EXPECT_NE(m_out.str().find("salvo em " + utf8(folder / name)), std::string::npos)
            << m_out.str();
    }
    EXPECT_NE(m_out.str().find("      30  falhou: não está conectado\n"), std::string::npos)
        << m_out.str();

    const fs::path all = m_dir.path() / "todos";
    ASSERT_TRUE(zu::test::waitUntil([&] {
        return run({"get", "--all", "-o", utf8(all), "--wait", "0"}) == kExitOk &&
               filesIn(all).size() == 3u;
    })) << m_out.str()
        << m_err.str();
}

// A template (get --no-secrets) copies everything but the secrets: each terminal written from
// it keeps its own password and keys.
TEST_F(ZuconfEndToEnd, ATemplateKeepsEachTargetsSecrets) {
    addTerminal(7, test::sampleRecord(7));
    std::string own = test::sampleRecord(8);
    own.replace(115, 9, "chave-8!!");
    own[21] = 0x11;  // password 4369
    own[22] = 0x11;
    own.replace(47, 11, std::string("Velha\0\0\0\0\0\0", 11));
    emu::Terminal& eight = addTerminal(8, own);
    const std::string file = utf8(m_dir.path() / "modelo.zuconf");
    ASSERT_EQ(run({"get", "-t", "7", "-o", file, "--no-secrets"}), kExitOk) << m_err.str();
    EXPECT_EQ(readSmallFile(file, 1 << 20).indexOf("wpa-key"), -1);

    ASSERT_EQ(run({"apply", file, "-t", "8", "--keep-identity"}), kExitOk) << m_err.str();
    const std::string now = eight.configRecord();
    EXPECT_EQ(now.substr(115, 9), "chave-8!!");
    EXPECT_EQ(now.substr(21, 2), "\x11\x11");
    EXPECT_EQ(now.substr(47, 11), test::sampleRecord(7).substr(47, 11));
    EXPECT_NE(m_out.str().find("       8                 1  ok"), std::string::npos) << m_out.str();
}

// A template needs no terminal: from the starting record, or from a file whose secrets it
// drops. Written to terminals that keep their identity, each keeps its secrets too.
TEST_F(ZuconfEndToEnd, ATemplateMadeWithoutATerminalConfiguresOne) {
    const std::string blank = utf8(m_dir.path() / "inicial.zuconf");
    ASSERT_EQ(run({"show", "--template", "-o", blank}), kExitOk) << m_err.str();
    const SavedConfig made = parseFile(readSmallFile(blank, 1 << 20));
    EXPECT_TRUE(made.secretsLeftOut);
    EXPECT_EQ(made.terminal, -1);
    EXPECT_EQ(made.record.content(), proto::record::startingRecord());

    // The same template printed, for a pipe: what -o wrote, byte for byte.
    ASSERT_EQ(run({"show", "--template"}), kExitOk) << m_err.str();
    EXPECT_EQ(m_out.str(), readSmallFile(blank, 1 << 20).toStdString());

    std::string own = test::sampleRecord(9);
    own.replace(115, 9, "chave-9!!");
    emu::Terminal& nine = addTerminal(9, own);
    ASSERT_EQ(run({"apply", blank, "-t", "9", "--keep-identity"}), kExitOk) << m_err.str();
    const std::string now = nine.configRecord();
    EXPECT_EQ(now.substr(115, 9), "chave-9!!");
    EXPECT_EQ(now.substr(25, 10), own.substr(25, 10));     // MAC and IP Terminal
    EXPECT_EQ(now.substr(47, 32), std::string(32, '\0'));  // the template's SSID: none

    // From a saved file: its secrets go, the rest and its origin stay.
    const std::string full = utf8(m_dir.path() / "t9.zuconf");
    const std::string model = utf8(m_dir.path() / "modelo9.zuconf");
    ASSERT_EQ(run({"get", "-t", "9", "-o", full}), kExitOk) << m_err.str();
    ASSERT_EQ(run({"show", "--template", full, "-o", model}), kExitOk) << m_err.str();
    const SavedConfig fromFile = parseFile(readSmallFile(model, 1 << 20));
    EXPECT_TRUE(fromFile.secretsLeftOut);
    EXPECT_EQ(fromFile.terminal, 9);
    EXPECT_EQ(readSmallFile(model, 1 << 20).indexOf("chave-9"), -1);
    EXPECT_EQ(fromFile.record.content().substr(23, 56), now.substr(23, 56));  // Porta to SSID
}

// One file against many terminals: each one's differences, secrets masked.
TEST_F(ZuconfEndToEnd, DiffOfOneFileAgainstManyListsEachTerminal) {
    addTerminal(7, test::sampleRecord(7));
    addTerminal(8, test::sampleRecord(8));
    std::string otherKey = test::sampleRecord(7);
    otherKey.replace(115, 9, std::string("outra\0\0\0\0", 9));
    addTerminal(9, otherKey);
    const std::string file = utf8(m_dir.path() / "t7.zuconf");
    ASSERT_EQ(run({"get", "-t", "7", "-o", file}), kExitOk) << m_err.str();
    ASSERT_EQ(run({"diff", file, "-t", "7-9"}), kExitFailed) << m_err.str();
    EXPECT_EQ(m_out.str(),
              "Terminal 7: Iguais.\n"
              "Terminal 8: 2 diferenças\n"
              "  MAC: 2:5A:55:0:0:7 -> 2:5A:55:0:0:8\n"
              "  IP Terminal: 192.168.0.7 -> 192.168.0.8\n"
              "Terminal 9: 1 diferença\n"
              "  WPA/WPA2: ******** -> ********\n");
    EXPECT_EQ(run({"diff", file, "-t", "7,30", "--wait", "0"}), kExitError);
    EXPECT_NE(m_out.str().find("Terminal 30: não está conectado\n"), std::string::npos)
        << m_out.str();
}

// list ends as soon as the expected terminals are in (a long --wait would fail the test by its
// own time-out), and its inventory comes from the terminals, in CSV or JSON, with whatever a
// terminal holds quoted or escaped.
TEST_F(ZuconfEndToEnd, ListEndsWhenTheExpectedAreInAndGivesAnInventory) {
    addTerminal(7, test::sampleRecord(7));
    std::string odd = test::sampleRecord(8);
    odd.replace(47, 11, std::string("a,\"b\x1b[2J\0\0\0", 11));
    addTerminal(8, odd);
    ASSERT_EQ(run({"list", "--wait", "3600", "--expect", "2", "--format", "csv"}), kExitOk)
        << m_err.str();
    EXPECT_EQ(m_out.str().rfind("terminal,slot,endereco,display,teclado,ssid,rede,tamanho\n", 0),
              0u)
        << m_out.str();
    EXPECT_NE(m_out.str().find(",127.0.0.1,40x2,20 teclas,\"Ofiçina \"\"A\"\"\",wifi,255\n"),
              std::string::npos)
        << m_out.str();
    EXPECT_NE(m_out.str().find(",127.0.0.1,40x2,20 teclas,\"a,\"\"b\\x1b[2J\",wifi,255\n"),
              std::string::npos)
        << m_out.str();
    EXPECT_EQ(m_out.str().find('\x1b'), std::string::npos);

    ASSERT_EQ(run({"list", "--wait", "3600", "--expect", "2", "--format", "json"}), kExitOk);
    const QJsonArray terminals =
        QJsonDocument::fromJson(QByteArray::fromStdString(m_out.str())).array();
    ASSERT_EQ(terminals.size(), 2) << m_out.str();
    for (const auto& t : terminals) {
        const QJsonObject o = t.toObject();
        EXPECT_EQ(o["display"].toString(), "40x2");
        EXPECT_EQ(o["tamanho"].toInt(), 255);
        if (o["terminal"].toInt() == 8) {
            EXPECT_EQ(o["ssid"].toString(), "a,\"b\x1b[2J");
        }
    }
    EXPECT_EQ(m_out.str().find('\x1b'), std::string::npos);

    // report: the same as a table to read.
    ASSERT_EQ(run({"report", "--wait", "3600", "--expect", "2"}), kExitOk) << m_err.str();
    EXPECT_EQ(m_out.str().rfind("terminal  slot  endereço   display  teclado    SSID", 0), 0u)
        << m_out.str();
    EXPECT_NE(m_out.str().find("127.0.0.1  40x2     20 teclas  \"a,\\\"b\\x1b[2J\""),
              std::string::npos)
        << m_out.str();
    EXPECT_EQ(m_out.str().find('\x1b'), std::string::npos);

    // Fewer than expected once --wait has passed: said, and status 1.
    EXPECT_EQ(run({"list", "--wait", "0", "--expect", "3"}), kExitFailed);
    EXPECT_NE(m_err.str().find("Esperados 3 terminais, conectaram "), std::string::npos)
        << m_err.str();
}

// Nothing that comes from a file reaches the technician's terminal raw.
TEST_F(ZuconfEndToEnd, ShowEscapesControlCharactersOfTheFile) {
    SavedConfig saved;
    saved.terminal = 7;
    saved.address = QStringLiteral("10.0.0.1\x1b[2J");
    saved.date = QStringLiteral("\x1b]0;owned\x07");
    std::string record = test::sampleRecord(7);
    record.replace(47, 6, "a\x1b[31m");
    saved.record = test::recordOf(record);
    const std::string file = utf8(m_dir.path() / "hostil.zuconf");
    writePrivateFile(file, formatFile(saved));
    ASSERT_EQ(run({"show", file}), kExitOk) << m_err.str();
    const std::string shown = m_out.str();
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x07'), std::string::npos) << shown;
    EXPECT_NE(shown.find("endereço: 10.0.0.1\\x1b[2J\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("data: \\x1b]0;owned\\x07\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("SSID - Nome da Rede Wireless: \"a\\x1b[31m"), std::string::npos) << shown;
}

}  // namespace
}  // namespace zu::conf
