#pragma once
// A program a test starts and talks to, on Linux (posix_spawn) and Windows (CreateProcessW with
// a UTF-16 command line): its standard input on a pipe the test writes, its standard output and
// error on pipes that threads of their own read into memory, so that neither stream can block
// the other.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zu::test {

class ChildProcess {
public:
    enum class Output {
        Kept,       // standard input, output and error on pipes
        Discarded,  // all three on the null device: for a server whose own children would hold
                    // the pipes open after it ends
    };

    // Starts the program (a path, no shell) with these arguments; throws std::runtime_error
    // when it cannot be started.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 Output output = Output::Kept);
    // Ends the program if it still runs, and waits for it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool write(const std::string& text);
    void closeInput();
    // Everything the program wrote so far.
    std::string out();
    std::string err();
    // The next line of standard output without its end, waiting at most the bound;
    // "" at the end of the output or when the bound runs out.
    std::string nextLine(std::chrono::milliseconds bound);
    // The exit code once the program has ended within the bound, with all it wrote read;
    // nullopt otherwise. On Linux a program ended by a signal gives 128 + the signal's number,
    // as a shell does.
    std::optional<int> waitExit(std::chrono::milliseconds bound);
    // Ends the program at once (SIGKILL; TerminateProcess on Windows) and waits for it.
    void terminate();
#if !defined(_WIN32)
    // Sends the program a signal, e.g. SIGTERM as a service manager ends a program.
    void signal(int number);
#endif

private:
#if defined(_WIN32)
    using Handle = void*;  // HANDLE
#else
    using Handle = int;  // a file descriptor
#endif
    struct Stream {
        std::string text;
        bool ended = false;
    };

    // Reads one of the program's output pipes into a stream until the program's end of it is
    // closed, then closes it.
    void readInto(Handle pipe, Stream& stream);
    void append(Stream& stream, const char* bytes, std::size_t count);
    void markEnded(Stream& stream);
    // Waits at most the bound for both output streams to end.
    void waitForOutputEnd(std::chrono::milliseconds bound);
    void joinReaders();

#if defined(_WIN32)
    Handle m_process = nullptr;
    Handle m_in = nullptr;
#else
    int m_pid = -1;
    int m_in = -1;
    bool m_exited = false;
    int m_status = -1;
#endif
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Stream m_out, m_err;
    std::size_t m_lineStart = 0;
    std::thread m_outReader, m_errReader;
};

// What runProcess gathers from a program.
struct ProcessResult {
    int exitCode = -1;  // -1 when it did not end within the bound
    std::string out;    // everything it wrote to standard output
    std::string err;    // everything it wrote to standard error
};

// Runs a program with an argument list (no shell) and nothing on its standard input, waits at
// most the bound for it to end (then ends it) and collects its output.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds bound = std::chrono::minutes(2));

}  // namespace zu::test
