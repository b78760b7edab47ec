#pragma once

#include <string>

namespace zu::conf {

// Why the link could not open on ZUCOMM_BIND:ZUCOMM_PORT, found by trying to listen there
// ourselves: the port taken (by a running ZuProgramas, say), a port below 1024 without the
// right to it, or a setting that cannot be read. A sentence in Portuguese.
std::string whyLinkDidNotOpen();

}  // namespace zu::conf
