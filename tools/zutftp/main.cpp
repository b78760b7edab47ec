// zutftp: uploads one file to a TFTP server (write request in octet mode, with the options of
// RFC 2347/2348/2349/7440 when the server takes them).
// The first line on standard output tells the outcome, and nothing comes before it; progress
// goes to standard error. The exit code is 0 only on success.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/zutftp/CommandLine.h"
#include "tools/zutftp/ProgressPrinter.h"
#include "tools/zutftp/PutClient.h"
#include "tools/zutftp/Terminal.h"

namespace {

int finish(const std::string& firstLine, int code) {
    std::fputs(firstLine.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zu::tftp;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = parseCommandLine(args);
    if (std::holds_alternative<HelpRequest>(parsed)) return finish(helpText(), 0);
    if (const auto* usage = std::get_if<UsageError>(&parsed)) return finish(usage->text, 2);

    const auto& cmd = std::get<PutCommand>(parsed);
    ProgressPrinter progress(std::cerr, isTerminal(stderr));
    const PutResult result = putFile(cmd.host, cmd.localPath, cmd.options, progress);
    const std::string outcome = outcomeLine(result, cmd.host, cmd.localPath);
    // The outcome in the console too, unless standard output already shows it on the same screen.
    progress.finish(isTerminal(stdout) && isTerminal(stderr) ? std::string_view{} : outcome);
    return finish(outcome, result.kind == PutResult::Kind::Sent ? 0 : 1);
}
