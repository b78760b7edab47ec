#include "emulator/window/ParentConsole.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <iostream>
#endif

namespace zu::emu {

#ifdef _WIN32
namespace {

// A handle the parent gave (a file or a pipe the output is redirected to) is kept.
bool hasStream(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void useParentConsole() {
    const bool out = hasStream(STD_OUTPUT_HANDLE);
    const bool err = hasStream(STD_ERROR_HANDLE);
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out && std::freopen("CONOUT$", "w", stdout) != nullptr) std::cout.clear();
    if (!err && std::freopen("CONOUT$", "w", stderr) != nullptr) std::cerr.clear();
}
#else
void useParentConsole() {}
#endif

}  // namespace zu::emu
