#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zu::conf {

// Where a configuration comes from or goes to: a file, or a connected terminal (-t N).
struct Source {
    std::string file;
    int terminal = -1;  // >= 0: the terminal with this number
};

struct Command {
    enum class Verb { List, Get, Show, Diff, Put, Apply } verb = Verb::List;
    std::vector<int> terminals;  // get, put: one; apply: the list, ascending, each once
    std::string file;            // get -o, show, put, apply
    Source a, b;                 // diff
    bool keepIdentity = false;
    bool dryRun = false;
    bool showSecrets = false;
    std::chrono::seconds wait{5};        // for terminals to connect
    std::chrono::seconds reconnect{30};  // for a written terminal to come back
};

struct UsageError {
    std::string text;
};

struct HelpRequest {};

std::variant<Command, UsageError, HelpRequest> parseCommandLine(
    const std::vector<std::string>& args);

// "3,5,7-12": terminal numbers 0..255 and ranges, in ascending order, each once; nullopt for
// anything else.
std::optional<std::vector<int>> parseTerminalList(const std::string& text);

std::string usageText();
std::string helpText();

}  // namespace zu::conf
