// Started by the launcher test on Windows: says, for each handle on its command line, whether
// it reached this process. "file:<handle>:<marker>" is a file whose name holds the marker;
// "socket:<handle>" a socket. The answer goes to standard output (the file the launcher hands
// on).
#include <winsock2.h>  // and windows.h after it

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

HANDLE handleOf(const wchar_t* text) {
    return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(std::wcstoull(text, nullptr, 10)));
}

// This program opens no file whose name holds the marker: a handle to one was inherited.
bool fileReached(HANDLE handle, const std::wstring& marker) {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD length = ::GetFinalPathNameByHandleW(handle, path, MAX_PATH * 2, 0);
    return length > 0 && std::wstring(path, length).find(marker) != std::wstring::npos;
}

// Nor does it open a socket of its own.
bool socketReached(HANDLE handle) {
    int type = 0;
    int size = sizeof type;
    return ::getsockopt(reinterpret_cast<SOCKET>(handle), SOL_SOCKET, SO_TYPE,
                        reinterpret_cast<char*>(&type), &size) == 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    WSADATA wsa;
    if (::WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 2;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        bool reached = false;
        if (arg.rfind(L"file:", 0) == 0) {
            const size_t colon = arg.find(L':', 5);
            reached = colon != std::wstring::npos &&
                      fileReached(handleOf(arg.c_str() + 5), arg.substr(colon + 1));
        } else if (arg.rfind(L"socket:", 0) == 0) {
            reached = socketReached(handleOf(arg.c_str() + 7));
        }
        std::printf("%ls %s\n", argv[i], reached ? "inherited" : "not-inherited");
    }
    std::printf("done\n");
    std::fflush(stdout);
    ::WSACleanup();
    return 0;
}
