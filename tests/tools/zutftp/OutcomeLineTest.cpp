// The first output line, the one the firmware tab shows: Portuguese from start to end, with the
// system's or the server's own text only after the Portuguese.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/TempDir.h"
#include "tools/zutftp/PutClient.h"

namespace zu::tftp {
namespace {

PutResult unreadable(std::errc why, std::string detail = "system text") {
    PutResult r;
    r.kind = PutResult::Kind::LocalUnreadable;
    r.localError = std::make_error_code(why);
    r.detail = std::move(detail);
    return r;
}

PutResult transfer(Failure failure, uint16_t code = 0, std::string text = {}) {
    PutResult r;
    r.kind = PutResult::Kind::Transfer;
    r.failure = failure;
    r.serverErrorCode = code;
    r.serverErrorText = std::move(text);
    r.bytes = 4096;
    return r;
}

TEST(OutcomeLine, SaysEveryOutcomeInPortuguese) {
    struct Case {
        const char* what;
        PutResult result;
        std::string line;
    };
    PutResult sent;
    sent.bytes = 300000;
    sent.elapsed = std::chrono::milliseconds(2914);
    PutResult missing;
    missing.kind = PutResult::Kind::LocalMissing;
    PutResult badAddress;
    badAddress.kind = PutResult::Kind::BadAddress;
    badAddress.detail = "Host not found (authoritative)";
    PutResult network;
    network.kind = PutResult::Kind::Network;
    network.detail = "Network is unreachable";
    const Case cases[] = {
        {"sent", sent, "Enviado com sucesso: 300000 bytes em 2.91 s"},
        {"not found", missing, "Erro: arquivo local não encontrado: \"fw.bin\""},
        {"not found, seen on the way", unreadable(std::errc::no_such_file_or_directory),
         "Erro: arquivo local não encontrado: \"fw.bin\""},
        {"permission denied", unreadable(std::errc::permission_denied),
         "Erro: sem permissão para ler o arquivo local \"fw.bin\""},
        {"not permitted", unreadable(std::errc::operation_not_permitted),
         "Erro: sem permissão para ler o arquivo local \"fw.bin\""},
        {"a folder", unreadable(std::errc::is_a_directory),
         "Erro: \"fw.bin\" é uma pasta, não um arquivo"},
        {"a read error", unreadable(std::errc::io_error),
         "Erro: falha de leitura do arquivo local \"fw.bin\""},
        // Anything else: the system's text, after the Portuguese.
        {"too many open files", unreadable(std::errc::too_many_files_open, "Too many open files"),
         "Erro: não foi possível ler o arquivo local \"fw.bin\": Too many open files"},
        {"bad address", badAddress,
         "Erro: endereço inválido \"terminal\": Host not found (authoritative)"},
        {"network", network, "Erro de rede: Network is unreachable"},
        {"no answer", transfer(Failure::NoAnswer),
         "Erro: sem resposta do servidor terminal (tempo esgotado)"},
        {"stalled", transfer(Failure::Stalled),
         "Erro: o servidor terminal parou de responder após 4096 bytes"},
        {"read error on the way", transfer(Failure::LocalRead),
         "Erro: falha de leitura do arquivo local \"fw.bin\" após 4096 bytes"},
        {"protocol", transfer(Failure::Protocol), "Erro: resposta inválida do servidor terminal"},
        // A server's error: the meaning of its code, then its own text.
        {"server: access", transfer(Failure::ServerError, kAccessViolation, "Permission denied"),
         "Erro do servidor terminal: código 2 (acesso negado): Permission denied"},
        {"server: disk full", transfer(Failure::ServerError, kDiskFull, "File too large"),
         "Erro do servidor terminal: código 3 (disco cheio): File too large"},
        {"server: undefined", transfer(Failure::ServerError, kNotDefined, "Busy"),
         "Erro do servidor terminal: código 0 (não definido): Busy"},
        {"server: a code of its own", transfer(Failure::ServerError, 77, "odd"),
         "Erro do servidor terminal: código 77: odd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(outcomeLine(c.result, "terminal", "fw.bin"), c.line);
    }
}

TEST(OutcomeLine, LocalFilesThatCannotBeSentAreToldInPortuguese) {
    test::TempDir dir;
    const auto folder = dir.path() / "firmware";
    std::filesystem::create_directories(folder);
    struct Case {
        std::filesystem::path path;
        std::string line;
    };
    const Case cases[] = {
        {folder, "Erro: \"" + folder.string() + "\" é uma pasta, não um arquivo"},
        {dir.path() / "none.bin",
         "Erro: arquivo local não encontrado: \"" + (dir.path() / "none.bin").string() + "\""},
    };
    for (const Case& c : cases) {
        std::ostringstream progress;
        const PutResult r = putFile("127.0.0.1", c.path.string(), ClientOptions{}, progress);
        EXPECT_EQ(outcomeLine(r, "127.0.0.1", c.path.string()), c.line);
    }
}

}  // namespace
}  // namespace zu::tftp
