// zuconf's commands against the real link library and emulated terminals on 127.0.0.1, in
// this process: a record kept and restored byte for byte, one configuration copied to many
// terminals keeping their own fields, and terminals that stay silent or drop mid-write.
#include <gtest/gtest.h>

#include <atomic>
#include <iomanip>
#include <memory>
#include <sstream>
#include <thread>

#include "emulator/Emulator.h"
#include "link/ZuCommLink.h"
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

    // Runs a command line as the program would, on this test's open link.
    int run(const std::vector<std::string>& args, SessionTiming timing = {}) {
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
    ASSERT_EQ(run({"put", "-t", "7", mistake}), kExitOk) << m_err.str();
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
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 22) << table;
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

}  // namespace
}  // namespace zu::conf
