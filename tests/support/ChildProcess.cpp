// What a child process's streams and its run look like the same on every system; the starting,
// reading and waiting are in ChildProcessPosix.cpp and ChildProcessWindows.cpp.
#include "tests/support/ChildProcess.h"

namespace zu::test {

void ChildProcess::append(Stream& stream, const char* bytes, std::size_t count) {
    std::lock_guard lock(m_mutex);
    stream.text.append(bytes, count);
    m_changed.notify_all();
}

void ChildProcess::markEnded(Stream& stream) {
    std::lock_guard lock(m_mutex);
    stream.ended = true;
    m_changed.notify_all();
}

std::string ChildProcess::out() {
    std::lock_guard lock(m_mutex);
    return m_out.text;
}

std::string ChildProcess::err() {
    std::lock_guard lock(m_mutex);
    return m_err.text;
}

std::string ChildProcess::nextLine(std::chrono::milliseconds bound) {
    std::unique_lock lock(m_mutex);
    std::size_t end = std::string::npos;
    m_changed.wait_for(lock, bound, [&] {
        end = m_out.text.find('\n', m_lineStart);
        return end != std::string::npos || m_out.ended;
    });
    if (end == std::string::npos) return {};
    std::string line = m_out.text.substr(m_lineStart, end - m_lineStart);
    m_lineStart = end + 1;
    return line;
}

void ChildProcess::waitForOutputEnd(std::chrono::milliseconds bound) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, bound, [&] { return m_out.ended && m_err.ended; });
}

void ChildProcess::joinReaders() {
    if (m_outReader.joinable()) m_outReader.join();
    if (m_errReader.joinable()) m_errReader.join();
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds bound) {
    ChildProcess child(program, args);
    child.closeInput();
    ProcessResult result;
    result.exitCode = child.waitExit(bound).value_or(-1);
    if (result.exitCode == -1) child.terminate();
    result.out = child.out();
    result.err = child.err();
    return result;
}

}  // namespace zu::test
