#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace zu::emu {

// zuemu's standard input, waited for at most a moment so the screens keep being reported.
// On Windows, which cannot wait on a pipe or a console with a time-out, a thread reads and
// hands the bytes over; elsewhere poll() waits.
class StdinReader {
public:
    StdinReader();
    ~StdinReader();
    StdinReader(const StdinReader&) = delete;
    StdinReader& operator=(const StdinReader&) = delete;

    // The bytes that came, an empty text when none came in time, nullopt at the end.
    std::optional<std::string> read(std::chrono::milliseconds wait);

private:
    struct Shared;  // what the reading thread hands over (Windows)
    std::shared_ptr<Shared> m_shared;
};

}  // namespace zu::emu
