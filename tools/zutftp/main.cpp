// zutftp: uploads one file to a TFTP server (RFC 1350 write request, octet mode).
// The first line on standard output tells the outcome; the exit code is 0 only on success.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/zutftp/CommandLine.h"
#include "tools/zutftp/PutClient.h"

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
    if (const auto* usage = std::get_if<UsageError>(&parsed)) return finish(usage->text, 2);

    const auto& cmd = std::get<PutCommand>(parsed);
    const PutResult result = putFile(cmd.host, cmd.localPath, cmd.options, std::cerr);
    return finish(outcomeLine(result, cmd.host, cmd.localPath),
                  result.kind == PutResult::Kind::Sent ? 0 : 1);
}
