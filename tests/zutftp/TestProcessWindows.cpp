// Child processes for the tests on Windows: CreateProcessW with UTF-16 arguments, standard
// output and error on pipes.
#include <windows.h>

#include <stdexcept>
#include <thread>

#include "tests/zutftp/TestProcess.h"
#include "tests/zutftp/WindowsCommandLine.h"

namespace zu::test {

namespace {

// A pipe whose write end the child inherits.
struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    Pipe() {
        // Both ends are created inheritable and the read end is then withdrawn, so the child gets
        // no handle to it.
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        if (!::CreatePipe(&read, &write, &sa, 0)) throw std::runtime_error("CreatePipe");
        ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    }
    ~Pipe() {
        if (read) ::CloseHandle(read);
        if (write) ::CloseHandle(write);
    }
    void closeWrite() {
        ::CloseHandle(write);
        // Null tells the destructor that this end is already closed.
        write = nullptr;
    }
};

// ReadFile fails once the last write handle is closed and the pipe is empty; that failure is the
// normal end of the text.
std::string drain(HANDLE handle) {
    std::string text;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(handle, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
    return text;
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args) {
    // CreateProcessW may write into its command line, so it gets a writable string.
    std::wstring line = commandLineOf(program, args);

    Pipe out, err;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                               OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul;
    si.hStdOutput = out.write;
    si.hStdError = err.write;
    PROCESS_INFORMATION pi{};
    const std::wstring application = wideOf(program);
    const BOOL started = ::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
    // The child has its own inherited copies by now. If the parent kept these open, drain would
    // wait for ever after the child had ended.
    out.closeWrite();
    err.closeWrite();
    // Thrown after the write ends are closed; the Pipe destructors close the read ends.
    if (!started) throw std::runtime_error("cannot start " + program);

    ProcessResult result;
    // Standard error on its own thread, so that neither stream can block the other.
    std::thread errReader([&] { result.err = drain(err.read); });
    // The two threads fill different members of result, and the join comes before it is returned.
    result.out = drain(out.read);
    errReader.join();
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    // Codes above INT_MAX turn negative: 0xC0000005 becomes -1073741819.
    if (::GetExitCodeProcess(pi.hProcess, &code)) result.exitCode = static_cast<int>(code);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return result;
}

}  // namespace zu::test
