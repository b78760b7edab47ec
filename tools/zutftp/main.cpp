// zutftp: uploads one file to a TFTP server (write request in octet mode, with the options of
// RFC 2347/2348/2349/7440 when the server takes them).
// The first line on standard output tells the outcome, and nothing comes before it; progress
// goes to standard error. The exit code is 0 only on success.

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Utf8Main.h"
#include "tools/zutftp/CommandLine.h"
#include "tools/zutftp/ConsoleStreams.h"
#include "tools/zutftp/ProgressPrinter.h"
#include "tools/zutftp/PutClient.h"

namespace {

int finish(const std::string& firstLine, int code) {
    std::fputs(firstLine.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return code;
}

int run(const std::vector<std::string>& args) {
    using namespace zu::tftp;
    const auto parsed = parseCommandLine(args);
    if (std::holds_alternative<HelpRequest>(parsed)) return finish(helpText(), 0);
    if (const auto* usage = std::get_if<UsageError>(&parsed)) return finish(usage->text, 2);

    const auto& cmd = std::get<PutCommand>(parsed);
    ProgressPrinter progress(std::cerr, isConsole(stderr));
    const PutResult result = putFile(cmd.host, cmd.localPath, cmd.options, progress);
    const std::string outcome = outcomeLine(result, cmd.host, cmd.localPath);
    // The outcome in the console too, unless standard output already shows it on the same screen.
    progress.finish(isConsole(stdout) && isConsole(stderr) ? std::string_view{} : outcome);
    return finish(outcome, result.kind == PutResult::Kind::Sent ? 0 : 1);
}

int unforeseen(const char* what) noexcept {
    std::fputs("Erro interno: ", stdout);
    std::fputs(what, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 1;
}

// Anything unforeseen still ends with an outcome line and exit code 1, never an abort with
// nothing on standard output.
int runOrReport(const std::vector<std::string>& args) noexcept {
    try {
        return run(args);
    } catch (const std::exception& e) {
        return unforeseen(e.what());
    } catch (...) {
        return unforeseen("erro desconhecido");
    }
}

}  // namespace

#if defined(_WIN32)
// A firmware path with accents and blanks arrives whole (cli/Utf8Main.h). The progress finds its
// console before standard error is set to binary, so that the reopened stream is set too.
int wmain(int argc, wchar_t** argv) {
    zu::tftp::progressToOwnConsole();
    return zu::cli::utf8Main(argc, argv, runOrReport);
}
#else
int main(int argc, char** argv) { return zu::cli::utf8Main(argc, argv, runOrReport); }
#endif
