// Started by the launcher test on Windows: says, for each socket number on its command line,
// whether that socket reached it, and whether it got a standard error handle. The answer goes
// to standard output (the file the launcher hands on).
#include <winsock2.h>  // and windows.h after it

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 2;
    for (int i = 1; i < argc; ++i) {
        const auto socket = static_cast<SOCKET>(std::wcstoull(argv[i], nullptr, 10));
        int type = 0;
        int size = sizeof type;
        // This program opens no socket of its own: a socket under that number was inherited.
        const bool inherited =
            ::getsockopt(socket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0;
        std::printf("socket %ls %s\n", argv[i], inherited ? "inherited" : "not-inherited");
    }
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    std::printf("stderr %s\n", error == nullptr || error == INVALID_HANDLE_VALUE ? "none" : "set");
    std::printf("done\n");
    std::fflush(stdout);
    ::WSACleanup();
    return 0;
}
