#pragma once
// The entry every command-line program of the project shares. Windows hands a program its
// command line as UTF-16 (wmain): each argument, a path with accents and blanks included,
// becomes UTF-8 here; standard output and error carry the same bytes as on Linux (UTF-8, bare
// line feeds), and a console shows them as UTF-8 while the program runs and gets its own code
// page back when it ends. Elsewhere the arguments pass as they are.
//
//   #if defined(_WIN32)
//   int wmain(int argc, wchar_t** argv) { return zu::cli::utf8Main(argc, argv, run); }
//   #else
//   int main(int argc, char** argv) { return zu::cli::utf8Main(argc, argv, run); }
//   #endif
//
// A MinGW program with wmain links with -municode.

#include <functional>
#include <string>
#include <vector>

namespace zu::cli {

// Runs with the arguments after the program name; its result is the exit status.
using Program = std::function<int(const std::vector<std::string>& args)>;

#if defined(_WIN32)
int utf8Main(int argc, wchar_t** argv, const Program& program);
// One UTF-16 text as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string utf8Of(const wchar_t* text);
#else
int utf8Main(int argc, char** argv, const Program& program);
#endif

}  // namespace zu::cli
