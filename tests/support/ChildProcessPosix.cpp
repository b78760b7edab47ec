// Child processes on Linux: posix_spawn, with the program's standard streams on pipes that only
// it inherits.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "tests/support/ChildProcess.h"
#include "tests/support/WaitUntil.h"

extern char** environ;

namespace zu::test {

namespace {

// A pipe whose two ends close on exec: the program gets its end through dup2 alone, so no other
// program started meanwhile holds it open.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        read = fds[0];
        write = fds[1];
    }
};

int statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           Output output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    Pipe in, out, err;
    if (output == Output::Kept) {
        posix_spawn_file_actions_adddup2(&actions, in.read, 0);
        posix_spawn_file_actions_adddup2(&actions, out.write, 1);
        posix_spawn_file_actions_adddup2(&actions, err.write, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : {in.read, out.write, err.write}) ::close(fd);
    m_in = in.write;
    if (output == Output::Kept && rc == 0) {
        m_outReader = std::thread([this, fd = out.read] { readInto(fd, m_out); });
        m_errReader = std::thread([this, fd = err.read] { readInto(fd, m_err); });
    } else {
        for (int fd : {out.read, err.read}) ::close(fd);
        closeInput();
        markEnded(m_out);
        markEnded(m_err);
    }
    if (rc != 0) throw std::runtime_error("cannot start " + program);
}

ChildProcess::~ChildProcess() {
    closeInput();
    if (!waitExit(std::chrono::milliseconds(0))) terminate();
    joinReaders();
}

void ChildProcess::readInto(Handle pipe, Stream& stream) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipe, buffer, sizeof buffer);
        if (n > 0)
            append(stream, buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(pipe);
    markEnded(stream);
}

bool ChildProcess::write(const std::string& text) {
    std::size_t done = 0;
    while (m_in >= 0 && done < text.size()) {
        const ssize_t n = ::write(m_in, text.data() + done, text.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            return false;
    }
    return done == text.size();
}

void ChildProcess::closeInput() {
    if (m_in >= 0) ::close(m_in);
    m_in = -1;
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds bound) {
    if (!m_exited) {
        waitUntil(
            [&] {
                int status = 0;
                if (::waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
                m_exited = true;
                m_status = statusOf(status);
                return true;
            },
            bound);
    }
    if (!m_exited) return std::nullopt;
    // What the program wrote before it ended may still be on its way through the readers.
    waitForOutputEnd(std::chrono::seconds(10));
    return m_status;
}

void ChildProcess::terminate() {
    if (m_exited) return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_exited = true;
    m_status = statusOf(status);
    waitForOutputEnd(std::chrono::seconds(10));
}

void ChildProcess::signal(int number) {
    if (!m_exited) ::kill(m_pid, number);
}

}  // namespace zu::test
