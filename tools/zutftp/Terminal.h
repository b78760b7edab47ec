#pragma once

#include <cstdio>

namespace zu::tftp {

// Whether the stream is a terminal (a console on Windows), where progress is redrawn in place.
bool isTerminal(std::FILE* stream);

}  // namespace zu::tftp
