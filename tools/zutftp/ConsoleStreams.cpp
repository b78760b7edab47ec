/*
 * Tells whether a stream is a console and, on Windows, points a missing standard error at the
 * console window.
 */
#include "tools/zutftp/ConsoleStreams.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace zu::tftp {

bool isConsole(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

void progressToOwnConsole() {
#ifdef _WIN32
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    // A handle already present, such as a redirection to a file, is kept.
    if (error != nullptr && error != INVALID_HANDLE_VALUE) return;
    if (::GetConsoleWindow() == nullptr) return;
    FILE* reopened = nullptr;
    if (::_wfreopen_s(&reopened, L"CONOUT$", L"w", stderr) != 0) return;
    ::SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(::_get_osfhandle(_fileno(stderr))));
#endif
}

}  // namespace zu::tftp
