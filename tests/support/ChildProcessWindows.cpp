// Child processes on Windows: CreateProcessW with UTF-16 arguments quoted for the C runtime's
// parser, the standard streams on pipes whose test ends the program does not inherit.
#include <windows.h>

#include <stdexcept>

#include "tests/support/ChildProcess.h"
#include "tests/support/WindowsCommandLine.h"

namespace zu::test {

namespace {

// A pipe with one end for the child (inheritable) and one for the test (not inheritable).
void makePipe(HANDLE& forTest, HANDLE& forChild, bool childReads) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!::CreatePipe(&read, &write, &sa, 0)) throw std::runtime_error("CreatePipe");
    forTest = childReads ? write : read;
    forChild = childReads ? read : write;
    ::SetHandleInformation(forTest, HANDLE_FLAG_INHERIT, 0);
}

HANDLE openNul(DWORD access) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0,
                         nullptr);
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           Output output) {
    HANDLE childIn = nullptr, childOut = nullptr, childErr = nullptr, out = nullptr, err = nullptr;
    if (output == Output::Kept) {
        makePipe(m_in, childIn, true);
        makePipe(out, childOut, false);
        makePipe(err, childErr, false);
    } else {
        childIn = openNul(GENERIC_READ);
        childOut = openNul(GENERIC_WRITE);
        childErr = openNul(GENERIC_WRITE);
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = childIn;
    si.hStdOutput = childOut;
    si.hStdError = childErr;
    PROCESS_INFORMATION pi{};
    std::wstring line = commandLineOf(program, args);
    const std::wstring application = wideOf(program);
    const BOOL started = ::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    for (HANDLE h : {childIn, childOut, childErr})
        if (h && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    if (started) {
        ::CloseHandle(pi.hThread);
        m_process = pi.hProcess;
    }
    if (output == Output::Kept) {
        // The readers end when the child's ends of the pipes are closed.
        m_outReader = std::thread([this, out] { readInto(out, m_out); });
        m_errReader = std::thread([this, err] { readInto(err, m_err); });
    } else {
        markEnded(m_out);
        markEnded(m_err);
    }
    if (!started) {
        closeInput();
        joinReaders();
        throw std::runtime_error("cannot start " + program);
    }
}

ChildProcess::~ChildProcess() {
    closeInput();
    if (!waitExit(std::chrono::milliseconds(0))) terminate();
    joinReaders();
    if (m_process) ::CloseHandle(m_process);
}

void ChildProcess::readInto(Handle pipe, Stream& stream) {
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) append(stream, buffer, n);
    ::CloseHandle(pipe);
    markEnded(stream);
}

bool ChildProcess::write(const std::string& text) {
    DWORD written = 0;
    return m_in &&
           ::WriteFile(m_in, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

void ChildProcess::closeInput() {
    if (m_in) ::CloseHandle(m_in);
    m_in = nullptr;
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds bound) {
    if (!m_process ||
        ::WaitForSingleObject(m_process, static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(m_process, &code);
    // What the program wrote before it ended may still be on its way through the readers.
    waitForOutputEnd(std::chrono::seconds(10));
    return static_cast<int>(code);
}

void ChildProcess::terminate() {
    if (!m_process) return;
    ::TerminateProcess(m_process, 1);
    ::WaitForSingleObject(m_process, INFINITE);
    waitForOutputEnd(std::chrono::seconds(10));
}

}  // namespace zu::test
