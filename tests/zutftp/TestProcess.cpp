/*
 * Starts child programs with posix_spawn, either to collect their whole output or to leave them
 * running in the background. Both ways go through spawnWith, which gives the child /dev/null as
 * input and in place of an output stream that has no descriptor. runProcess reads standard output
 * from a pipe to its end, reaps the child, and then reads standard error back from a file. A pid
 * from spawnProcess stays the caller's until stopProcess ends and reaps it.
 */
#include "tests/zutftp/TestProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

extern char** environ;

namespace zu::test {

namespace {

// The pointers lead into program and args, so both must outlive the array; the closing null ends
// the list.
std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

pid_t spawnWith(const std::string& program, const std::vector<std::string>& args, int outFd,
                int errFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The caller's descriptors are close-on-exec; the copies dup2 puts on 1 and 2 are not, so the
    // child keeps just those.
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (errFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto argv = argvOf(program, args);
    pid_t pid = -1;
    // Returns its error number instead of setting errno, and takes program as a path, without
    // searching PATH.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program);
    return pid;
}

std::string readWhole(int fd) {
    std::string text;
    char buf[4096];
    // The child wrote through a copy that shares this file offset, so it stands at the end of the
    // text until moved back.
    lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0)
            text.append(buf, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    return text;
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // Standard error goes to an unnamed file, so that neither stream can block the other.
    char errName[] = "/tmp/zutftp-test-stderr-XXXXXX";
    // If this fails, errFd is -1: the child's standard error is discarded and result.err stays
    // empty.
    const int errFd = mkostemp(errName, O_CLOEXEC);
    if (errFd >= 0) unlink(errName);
    ProcessResult result;
    pid_t pid = -1;
    try {
        pid = spawnWith(program, args, fds[1], errFd);
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        if (errFd >= 0) close(errFd);
        throw;
    }
    // While the parent holds a write end, read cannot report the end of the pipe, and the loop
    // below would never finish.
    close(fds[1]);
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0)
            result.out.append(buf, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (errFd >= 0) {
        result.err = readWhole(errFd);
        close(errFd);
    }
    return result;
}

pid_t spawnProcess(const std::string& program, const std::vector<std::string>& args) {
    return spawnWith(program, args, -1);
}

void stopProcess(pid_t pid) {
    // kill treats 0 and negative values as process groups, and -1 as every process it may signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace zu::test
