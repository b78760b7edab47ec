#include "cli/Utf8Main.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#endif

namespace zu::cli {

#if defined(_WIN32)
namespace {

// While it lives, a console shows UTF-8; its own code page comes back on every way out.
class Utf8Console {
public:
    Utf8Console() : m_old(::GetConsoleOutputCP()) {
        if (m_old != 0) ::SetConsoleOutputCP(CP_UTF8);  // 0: no console (a pipe or a file)
    }
    ~Utf8Console() {
        if (m_old != 0) ::SetConsoleOutputCP(m_old);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    UINT m_old;
};

}  // namespace

std::string utf8Of(const wchar_t* text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();  // the terminating NUL
    return out;
}

int utf8Main(int argc, wchar_t** argv, const Program& program) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(utf8Of(argv[i]));
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const Utf8Console console;
    return program(args);
}
#else
int utf8Main(int argc, char** argv, const Program& program) {
    return program(std::vector<std::string>(argv + 1, argv + argc));
}
#endif

}  // namespace zu::cli
