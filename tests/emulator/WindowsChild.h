#pragma once
// A program started by a test on Windows, with its standard input, output and error on pipes
// (what posix_spawn and pipes do for the tests on Linux).

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zu::test {

class WindowsChild {
public:
    WindowsChild(const std::string& program, const std::vector<std::string>& args);
    // Ends the program if it still runs.
    ~WindowsChild();
    WindowsChild(const WindowsChild&) = delete;
    WindowsChild& operator=(const WindowsChild&) = delete;

    bool write(const std::string& text);
    void closeInput();
    // Everything the program wrote so far.
    std::string out();
    std::string err();
    // The next line of standard output without its end, waiting at most the bound;
    // "" at the end of the output or when the bound runs out.
    std::string nextLine(std::chrono::milliseconds bound);
    // The exit code once the program has ended within the bound, with all it wrote read;
    // nullopt otherwise.
    std::optional<int> waitExit(std::chrono::milliseconds bound);
    void terminate();

private:
    struct Stream {
        std::string text;
        bool ended = false;
    };
    void readInto(HANDLE pipe, Stream& stream);

    HANDLE m_process = nullptr;
    HANDLE m_in = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Stream m_out, m_err;
    size_t m_lineStart = 0;
    std::thread m_outReader, m_errReader;
};

}  // namespace zu::test
