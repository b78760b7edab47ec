#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "zuconf/CommandLine.h"
#include "zuconf/TerminalSession.h"

namespace zu {
class Link;
}

namespace zu::conf {

// Exit statuses.
inline constexpr int kExitOk = 0;      // done; diff: equal
inline constexpr int kExitFailed = 1;  // a terminal failed; diff: different
inline constexpr int kExitError = 2;   // bad input, the link did not open, an unknown terminal

// What a command runs with. The program opens and closes the link itself; a test may hand
// over a link it opened (openLink false), with emulated terminals already dialling it.
struct Environment {
    Link& link;
    std::ostream& out;  // results: the list, the fields, the differences, the summary
    std::ostream& err;  // progress and errors
    SessionTiming timing;
    bool openLink = true;
    std::function<std::string()> now;  // the date a file records; empty: the local time
};

int runCommand(const Command& command, Environment& env);

}  // namespace zu::conf
