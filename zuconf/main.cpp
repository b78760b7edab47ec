// zuconf: keeps terminal configurations in files and copies them to terminals (list, get,
// show, diff, put, apply). Results go to standard output, progress and errors to standard
// error; the exit status is 0 when done, 1 when a terminal failed or two configurations
// differ, 2 on bad input.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "link/ZuCommLink.h"
#include "zuconf/Commands.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

int run(const std::vector<std::string>& args) noexcept {
    using namespace zu::conf;
    try {
        const auto parsed = parseCommandLine(args);
        if (std::holds_alternative<HelpRequest>(parsed)) {
            std::cout << helpText() << '\n';
            return kExitOk;
        }
        if (const auto* usage = std::get_if<UsageError>(&parsed)) {
            std::cerr << usage->text << '\n';
            return kExitError;
        }
        zu::ZuCommLink link;
        Environment env{link, std::cout, std::cerr, SessionTiming{}};
        const int status = runCommand(std::get<Command>(parsed), env);
        std::cout.flush();
        return status;
    } catch (const std::exception& e) {
        std::cerr << "Erro interno: " << e.what() << '\n';
        return kExitError;
    } catch (...) {
        std::cerr << "Erro interno.\n";
        return kExitError;
    }
}

#if defined(_WIN32)
std::string utf8Of(const wchar_t* text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();
    return out;
}
#endif

}  // namespace

#if defined(_WIN32)
// The command line arrives as UTF-16 (a file name with accents) and becomes UTF-8; the output
// is UTF-8 with bare line feeds, as on Linux.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(utf8Of(argv[i]));
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const UINT old = ::GetConsoleOutputCP();
    if (old != 0) ::SetConsoleOutputCP(CP_UTF8);
    const int status = run(args);
    if (old != 0) ::SetConsoleOutputCP(old);
    return status;
}
#else
int main(int argc, char** argv) { return run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
