#pragma once
// Where zutftp's standard streams show: a console or not, and which console.

#include <cstdio>

namespace zu::tftp {

// Whether the stream is a console (a terminal on Linux), where progress is redrawn in place.
bool isConsole(std::FILE* stream);

// Windows: started with no standard error of its own (the service tool hands on only the
// output file) but with a console window, the progress goes to that console. Elsewhere,
// and when standard error is there, nothing changes.
void progressToOwnConsole();

}  // namespace zu::tftp
