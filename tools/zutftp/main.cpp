// zutftp: uploads one file to a TFTP server (write request in octet mode, with the options of
// RFC 2347/2348/2349/7440 when the server takes them).
// The first line on standard output tells the outcome, and nothing comes before it; progress
// goes to standard error. The exit code is 0 only on success.

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "tools/zutftp/CommandLine.h"
#include "tools/zutftp/ProgressPrinter.h"
#include "tools/zutftp/PutClient.h"
#include "tools/zutftp/Terminal.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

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
    ProgressPrinter progress(std::cerr, isTerminal(stderr));
    const PutResult result = putFile(cmd.host, cmd.localPath, cmd.options, progress);
    const std::string outcome = outcomeLine(result, cmd.host, cmd.localPath);
    // The outcome in the console too, unless standard output already shows it on the same screen.
    progress.finish(isTerminal(stdout) && isTerminal(stderr) ? std::string_view{} : outcome);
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

#if defined(_WIN32)
std::string utf8Of(const wchar_t* text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();  // the terminating NUL
    return out;
}

// A console shows the UTF-8 texts as they are meant while zutftp runs.
class Utf8Console {
public:
    Utf8Console() : m_old(::GetConsoleOutputCP()) {
        if (m_old != 0) ::SetConsoleOutputCP(CP_UTF8);
    }
    ~Utf8Console() {
        if (m_old != 0) ::SetConsoleOutputCP(m_old);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    UINT m_old;
};
#endif

}  // namespace

#if defined(_WIN32)
// Windows hands the command line over as UTF-16: every argument (a firmware path with accents
// and blanks) arrives whole and becomes UTF-8 here.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(utf8Of(argv[i]));
    zu::tftp::progressToOwnConsole();
    // The outcome line and the progress are the same bytes as on Linux: UTF-8, bare line feeds.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    Utf8Console console;
    return runOrReport(args);
}
#else
int main(int argc, char** argv) {
    return runOrReport(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
