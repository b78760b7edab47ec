#pragma once

#include <string>
#include <vector>
#if !defined(_WIN32)
#include <sys/types.h>
#endif

namespace zu::test {

struct ProcessResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;    // everything it wrote to standard output
    std::string err;    // everything it wrote to standard error
};

// Runs a program with an argument list (no shell), waits for it and collects its output.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args);

#if !defined(_WIN32)
// Starts a program in the background with its output discarded; returns its process id.
pid_t spawnProcess(const std::string& program, const std::vector<std::string>& args);

// Ends a process started by spawnProcess and reaps it.
void stopProcess(pid_t pid);
#endif

}  // namespace zu::test
