// zutftp's command line: what each argument list means, and what is refused with which text.

#include <gtest/gtest.h>

#include "tools/zutftp/CommandLine.h"

namespace zu::tftp {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, AcceptedArgumentLists) {
    struct Case {
        Args args;
        std::string host, path;
        uint16_t port;
        int timeoutMs, retries;
        bool offerOptions;
        std::size_t blockSize;
        uint16_t windowSize;
    };
    const Case cases[] = {
        {{"-i", "10.0.0.1", "put", "fw.bin"}, "10.0.0.1", "fw.bin", 69, 1000, 5, true, 1428, 16},
        {{"10.0.0.1", "PUT", "a b.bin"}, "10.0.0.1", "a b.bin", 69, 1000, 5, true, 1428, 16},
        {{"-p", "6969", "-t", "100", "-r", "0", "-i", "h", "put", "-x"},
         "h",
         "-x",
         6969,
         100,
         0,
         true,
         1428,
         16},
        {{"-n", "-i", "h", "put", "f"}, "h", "f", 69, 1000, 5, false, 1428, 16},
        {{"-b", "8", "-w", "65535", "h", "put", "f"}, "h", "f", 69, 1000, 5, true, 8, 65535},
        {{"-b", "65464", "-w", "1", "h", "put", "f"}, "h", "f", 69, 1000, 5, true, 65464, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto parsed = parseCommandLine(c.args);
        ASSERT_TRUE(std::holds_alternative<PutCommand>(parsed));
        const auto& cmd = std::get<PutCommand>(parsed);
        EXPECT_EQ(cmd.host, c.host);
        EXPECT_EQ(cmd.localPath, c.path);
        EXPECT_EQ(cmd.options.port, c.port);
        EXPECT_EQ(cmd.options.timeout.count(), c.timeoutMs);
        EXPECT_EQ(cmd.options.retries, c.retries);
        EXPECT_EQ(cmd.options.offerOptions, c.offerOptions);
        EXPECT_EQ(cmd.options.blockSize, c.blockSize);
        EXPECT_EQ(cmd.options.windowSize, c.windowSize);
    }
}

TEST(CommandLine, HelpWhereverAnOptionMayStand) {
    for (const Args& args : {Args{"-h"}, Args{"--help"}, Args{"-i", "--help"},
                             Args{"-p", "70", "-h", "h", "put", "f"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_TRUE(std::holds_alternative<HelpRequest>(parseCommandLine(args)));
    }
    EXPECT_TRUE(helpText().starts_with(usageText() + "\n"));
    for (const char* option : {"-i", "-h, --help", "-p <porta>", "-t <ms>", "-r <número>", "-n",
                               "-b <bytes>", "-w <blocos>"})
        EXPECT_NE(helpText().find(option), std::string::npos) << option;
}

TEST(CommandLine, RefusedArgumentListsSayWhy) {
    struct Case {
        Args args;
        std::string text;
    };
    const Case cases[] = {
        {{}, "Erro: argumentos inválidos. "},
        {{"-z", "h", "put", "f"}, "Erro: opção desconhecida \"-z\". "},
        {{"--helpme", "h", "put", "f"}, "Erro: opção desconhecida \"--helpme\". "},
        {{"h", "put", "f", "--help"}, "Erro: argumentos inválidos. "},
        {{"h", "get", "f"}, "Erro: zutftp só envia arquivos (put). "},
        {{"-p"}, "Erro: falta o valor da opção -p. "},
        {{"-p", "0", "h", "put", "f"}, "Erro: porta inválida \"0\""},
        {{"-t", "0", "h", "put", "f"}, "Erro: tempo de espera inválido \"0\""},
        {{"-r", "101", "h", "put", "f"}, "Erro: número de reenvios inválido \"101\""},
        {{"-b", "7", "h", "put", "f"}, "Erro: tamanho de bloco inválido \"7\""},
        {{"-b", "65465", "h", "put", "f"}, "Erro: tamanho de bloco inválido \"65465\""},
        {{"-w", "0", "h", "put", "f"}, "Erro: tamanho de janela inválido \"0\""},
        {{"-w", "65536", "h", "put", "f"}, "Erro: tamanho de janela inválido \"65536\""},
        {{"-w", "4x", "h", "put", "f"}, "Erro: tamanho de janela inválido \"4x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto parsed = parseCommandLine(c.args);
        ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
        EXPECT_TRUE(std::get<UsageError>(parsed).text.starts_with(c.text))
            << std::get<UsageError>(parsed).text;
    }
}

}  // namespace
}  // namespace zu::tftp
