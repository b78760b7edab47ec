#pragma once
// What a command line's parser gives its main(): the command to run, a usage error (its text
// goes to standard error with the short usage, exit status 2) or a request for the help text.
// Parsers return one of the three; none throws for bad input.

#include <string>
#include <variant>

namespace zu::cli {

struct UsageError {
    std::string text;
};

struct HelpRequest {};

template <class Command>
using Parsed = std::variant<Command, UsageError, HelpRequest>;

}  // namespace zu::cli
