// zuconf: keeps terminal configurations in files and copies them to terminals (list, get,
// show, diff, put, apply). Results go to standard output, progress and errors to standard
// error; the exit status is 0 when done, 1 when a terminal failed or two configurations
// differ, 2 on bad input.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Utf8Main.h"
#include "link/ZuCommLink.h"
#include "zuconf/Commands.h"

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

}  // namespace

#if defined(_WIN32)
// A file name with accents arrives whole (cli/Utf8Main.h).
int wmain(int argc, wchar_t** argv) { return zu::cli::utf8Main(argc, argv, run); }
#else
int main(int argc, char** argv) { return zu::cli::utf8Main(argc, argv, run); }
#endif
