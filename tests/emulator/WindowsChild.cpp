/*
 * Runs a program with its three standard streams on pipes and gathers its output in memory. Two
 * reader threads append what arrives to m_out and m_err under m_mutex and signal m_changed;
 * nextLine and waitExit sleep on that condition. m_in and m_process are used without the mutex, so
 * calls that touch them belong on one thread. The readers are joined before the object goes away,
 * because they use its members.
 */
#include "tests/emulator/WindowsChild.h"

#include <stdexcept>

#include "tests/zutftp/WindowsCommandLine.h"

namespace zu::test {

namespace {

// A pipe with one end for the child (inheritable) and one for the test (not inheritable).
void makePipe(HANDLE& forTest, HANDLE& forChild, bool childReads) {
    // TRUE makes both ends inheritable, so the flag is taken off the test's end afterwards. A
    // child that inherited the write end of its own input would never see that input end.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!::CreatePipe(&read, &write, &sa, 0)) throw std::runtime_error("CreatePipe");
    forTest = childReads ? write : read;
    forChild = childReads ? read : write;
    ::SetHandleInformation(forTest, HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

WindowsChild::WindowsChild(const std::string& program, const std::vector<std::string>& args) {
    HANDLE childIn = nullptr, childOut = nullptr, childErr = nullptr, out = nullptr, err = nullptr;
    makePipe(m_in, childIn, true);
    makePipe(out, childOut, false);
    makePipe(err, childErr, false);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = childIn;
    si.hStdOutput = childOut;
    si.hStdError = childErr;
    PROCESS_INFORMATION pi{};
    // Not const: CreateProcessW may write into the command line buffer it is given.
    std::wstring line = commandLineOf(program, args);
    const std::wstring application = wideOf(program);
    const BOOL started = ::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    // Done whether or not the start succeeded. A write end left open here would keep ReadFile
    // waiting after the child is gone.
    for (HANDLE h : {childIn, childOut, childErr}) ::CloseHandle(h);
    if (started) {
        ::CloseHandle(pi.hThread);
        m_process = pi.hProcess;
    }
    // The readers end when the child's ends of the pipes are closed.
    m_outReader = std::thread([this, out] { readInto(out, m_out); });
    m_errReader = std::thread([this, err] { readInto(err, m_err); });
    // The readers were started even so, because they close out and err. They must be joined before
    // the throw: the destructor does not run for a constructor that throws, and destroying a
    // joinable std::thread ends the test program.
    if (!started) {
        closeInput();
        m_outReader.join();
        m_errReader.join();
        throw std::runtime_error("cannot start " + program);
    }
}

WindowsChild::~WindowsChild() {
    closeInput();
    if (!waitExit(std::chrono::milliseconds(0))) terminate();
    m_outReader.join();
    m_errReader.join();
    if (m_process) ::CloseHandle(m_process);
}

void WindowsChild::readInto(HANDLE pipe, Stream& stream) {
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        std::lock_guard lock(m_mutex);
        stream.text.append(buffer, n);
        m_changed.notify_all();
    }
    ::CloseHandle(pipe);
    std::lock_guard lock(m_mutex);
    stream.ended = true;
    m_changed.notify_all();
}

bool WindowsChild::write(const std::string& text) {
    DWORD written = 0;
    return m_in &&
           ::WriteFile(m_in, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

void WindowsChild::closeInput() {
    if (m_in) ::CloseHandle(m_in);
    m_in = nullptr;
}

std::string WindowsChild::out() {
    std::lock_guard lock(m_mutex);
    return m_out.text;
}

std::string WindowsChild::err() {
    std::lock_guard lock(m_mutex);
    return m_err.text;
}

std::string WindowsChild::nextLine(std::chrono::milliseconds bound) {
    std::unique_lock lock(m_mutex);
    // Set by the predicate on each wake. With "ab\ncd\n" and m_lineStart 0, end becomes 2, the
    // line is "ab" and m_lineStart moves to 3. An empty line also gives "".
    size_t end = std::string::npos;
    m_changed.wait_for(lock, bound, [&] {
        end = m_out.text.find('\n', m_lineStart);
        return end != std::string::npos || m_out.ended;
    });
    if (end == std::string::npos) return {};
    std::string line = m_out.text.substr(m_lineStart, end - m_lineStart);
    m_lineStart = end + 1;
    return line;
}

std::optional<int> WindowsChild::waitExit(std::chrono::milliseconds bound) {
    if (!m_process ||
        ::WaitForSingleObject(m_process, static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    ::GetExitCodeProcess(m_process, &code);
    // What the program wrote before it ended may still be on its way through the readers.
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_out.ended && m_err.ended; });
    return static_cast<int>(code);
}

// The process handle stays open until the destructor, so waitExit can still be asked afterwards.
void WindowsChild::terminate() {
    if (!m_process) return;
    ::TerminateProcess(m_process, 1);
    ::WaitForSingleObject(m_process, INFINITE);
}

}  // namespace zu::test
