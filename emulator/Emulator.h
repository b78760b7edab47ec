#pragma once

#include <memory>
#include <vector>

#include "emulator/Terminal.h"

namespace zu::emu {

// Runs any number of emulated terminals on one I/O thread that it owns.
class Emulator {
public:
    Emulator();
    // Closes every connection and joins the I/O thread.
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // Starts a terminal; it begins to dial at once. Throws std::invalid_argument for
    // options out of range.
    Terminal& add(TerminalOptions options);
    std::vector<Terminal*> terminals();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace zu::emu
