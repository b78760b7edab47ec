#pragma once

#include <cstdio>

namespace zu::tftp {

// Whether the stream is a terminal (a console on Windows), where progress is redrawn in place.
bool isTerminal(std::FILE* stream);

// Windows: started with no standard error of its own (the service tool hands on only the
// output file) but with a console window, the progress goes to that console. Elsewhere,
// and when standard error is there, nothing changes.
void progressToOwnConsole();

}  // namespace zu::tftp
