#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLineResult.h"
#include "zuconf/FileSide.h"

namespace zu::conf {

// Where a configuration comes from or goes to: a file, or a connected terminal (-t N).
struct Source {
    std::string file;
    int terminal = -1;  // >= 0: the terminal with this number
};

struct Command {
    enum class Verb { List, Get, Show, Diff, Put, Apply, Restore } verb = Verb::List;
    std::vector<int> terminals;  // get, apply, diff FILE -t: the list, ascending, each once
    bool allTerminals = false;   // get --all: every terminal connected within --wait
    bool toFolder = false;       // get of a list or --all: file is the folder, one file each
    std::string file;            // get -o (file or folder), show, put, apply, restore (folder);
                                 // show --template: empty for the starting record
    Source a, b;                 // diff; against a list: a only
    bool keepIdentity = false;   // each target keeps its own identity fields
    bool copyIdentity = false;   // the file's identity fields are written as they are
    bool force = false;          // write also a terminal that already holds the record
    bool backup = true;          // put, apply, restore: each target's record saved first
    std::string backupFolder = "zuconf-copias";  // dated folders of backups go inside
    FileSide prefer = FileSide::None;            // None: a disagreement refuses the file
    bool dryRun = false;
    bool showSecrets = false;
    bool noSecrets = false;     // get: a template, without the password and the wireless keys
    bool makeTemplate = false;  // show --template: the file (or the starting record) as one
    std::string output;         // show --template -o: the template's file; empty: printed
    int expect = 0;  // list, get --all: done as soon as this many are connected; 0: at --wait
    // list: the slots only (Text), or each terminal's record as a table (report), CSV or JSON
    enum class Format { Text, Table, Csv, Json } format = Format::Text;
    std::chrono::seconds wait{5};        // for terminals to connect
    std::chrono::seconds reconnect{30};  // for a written terminal to come back
};

using cli::HelpRequest;
using cli::UsageError;

cli::Parsed<Command> parseCommandLine(const std::vector<std::string>& args);

// "3,5,7-12": terminal numbers 0..255 and ranges, in ascending order, each once; nullopt for
// anything else.
std::optional<std::vector<int>> parseTerminalList(const std::string& text);

std::string usageText();
std::string helpText();

}  // namespace zu::conf
