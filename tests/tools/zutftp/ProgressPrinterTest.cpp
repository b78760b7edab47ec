// The upload's progress on standard error: its line, redrawn in place on a terminal, a plain
// line every few seconds elsewhere, and the outcome at the end. The clock is a test's own.

#include <gtest/gtest.h>

#include <sstream>

#include "tools/zutftp/ProgressPrinter.h"

namespace zu::tftp {
namespace {

using namespace std::chrono_literals;
using Clock = ProgressPrinter::Clock;

TEST(ProgressPrinter, DescribesBytesPercentRateAndTimeLeft) {
    struct Case {
        uint64_t sent, total;
        Clock::duration elapsed;
        std::string expected;
    };
    const Case cases[] = {
        {0, 200000, 0s, "zutftp: 0 de 200000 bytes enviados (0%), -- B/s, faltam --:--"},
        {0, 200000, 5s, "zutftp: 0 de 200000 bytes enviados (0%), -- B/s, faltam --:--"},
        {100000, 200000, 2s,
         "zutftp: 100000 de 200000 bytes enviados (50%), 48.8 KB/s, faltam 0:02"},
        {189440, 200000, 15s,
         "zutftp: 189440 de 200000 bytes enviados (94%), 12.3 KB/s, faltam 0:01"},
        {500, 1000, 1s, "zutftp: 500 de 1000 bytes enviados (50%), 500 B/s, faltam 0:01"},
        {3 << 20, 6 << 20, 1s,
         "zutftp: 3145728 de 6291456 bytes enviados (50%), 3.0 MB/s, faltam 0:01"},
        {1000, 4601000, 1s,
         "zutftp: 1000 de 4601000 bytes enviados (0%), 1000 B/s, faltam 1:16:40"},
        {200000, 200000, 3s,
         "zutftp: 200000 de 200000 bytes enviados (100%), 65.1 KB/s, faltam 0:00"},
        {0, 0, 0s, "zutftp: 0 de 0 bytes enviados (100%), -- B/s, faltam --:--"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressPrinter::describe(c.sent, c.total, c.elapsed), c.expected);
}

class ProgressPrinterTest : public ::testing::Test {
protected:
    ProgressPrinter printer(bool terminal) {
        return ProgressPrinter(out, terminal, [this] { return now; });
    }
    Clock::time_point now{};
    std::ostringstream out;
};

TEST_F(ProgressPrinterTest, OnATerminalOneLineIsRedrawnInPlace) {
    ProgressPrinter p = printer(true);
    p.note("zutftp: enviando fw.bin para 127.0.0.1:69");
    p.begin(1000);
    now += 100ms;
    p.advance(100);  // too soon after the first drawing
    now += 200ms;
    p.advance(300);
    now += 300ms;
    p.advance(300);  // nothing new to show
    now += 700ms;
    p.advance(1000);
    p.finish("Enviado com sucesso: 1000 bytes em 1.30 s");
    EXPECT_EQ(out.str(),
              "zutftp: enviando fw.bin para 127.0.0.1:69\n"
              "\rzutftp: 0 de 1000 bytes enviados (0%), -- B/s, faltam --:--"
              "\rzutftp: 300 de 1000 bytes enviados (30%), 1000 B/s, faltam 0:01"
              "\rzutftp: 1000 de 1000 bytes enviados (100%), 769 B/s, faltam 0:00"
              "\rzutftp: 1000 de 1000 bytes enviados (100%), 769 B/s, faltam 0:00\n"
              "Enviado com sucesso: 1000 bytes em 1.30 s\n");
}

TEST_F(ProgressPrinterTest, AShorterLineBlanksOutWhatIsLeftOfTheLongerOne) {
    ProgressPrinter p = printer(true);
    p.begin(10);
    now += 1s;
    p.advance(5);
    EXPECT_EQ(out.str(),
              "\rzutftp: 0 de 10 bytes enviados (0%), -- B/s, faltam --:--"
              "\rzutftp: 5 de 10 bytes enviados (50%), 5 B/s, faltam 0:01 ");
}

TEST_F(ProgressPrinterTest, ANoteOnATerminalEndsTheProgressLineFirst) {
    ProgressPrinter p = printer(true);
    p.begin(10);
    p.note("zutftp: sem resposta, reenviando");
    now += 1s;
    p.advance(5);
    EXPECT_EQ(out.str(),
              "\rzutftp: 0 de 10 bytes enviados (0%), -- B/s, faltam --:--\n"
              "zutftp: sem resposta, reenviando\n"
              "\rzutftp: 5 de 10 bytes enviados (50%), 5 B/s, faltam 0:01");
}

TEST_F(ProgressPrinterTest, ElsewhereAPlainLineEveryFewSeconds) {
    ProgressPrinter p = printer(false);
    p.begin(1000);
    for (int i = 1; i <= 10; ++i) {  // 100 bytes a second for 10 s
        now += 1s;
        p.advance(static_cast<uint64_t>(i) * 100);
    }
    p.finish("Enviado com sucesso: 1000 bytes em 10.00 s");
    EXPECT_EQ(out.str(),
              "zutftp: 300 de 1000 bytes enviados (30%), 100 B/s, faltam 0:07\n"
              "zutftp: 600 de 1000 bytes enviados (60%), 100 B/s, faltam 0:04\n"
              "zutftp: 900 de 1000 bytes enviados (90%), 100 B/s, faltam 0:01\n"
              "zutftp: 1000 de 1000 bytes enviados (100%), 100 B/s, faltam 0:00\n"
              "Enviado com sucesso: 1000 bytes em 10.00 s\n");
    EXPECT_EQ(out.str().find('\r'), std::string::npos);
}

TEST_F(ProgressPrinterTest, AnOutcomeBeforeTheTransferBeganStandsAlone) {
    for (const bool terminal : {true, false}) {
        out.str("");
        ProgressPrinter p = printer(terminal);
        p.advance(5);  // not begun: nothing to show
        p.finish("Erro: arquivo local não encontrado: \"x\"");
        EXPECT_EQ(out.str(), "Erro: arquivo local não encontrado: \"x\"\n");
    }
}

}  // namespace
}  // namespace zu::tftp
