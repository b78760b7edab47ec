#pragma once

#include <string>
#include <vector>

#include "cli/CommandLineResult.h"
#include "tools/zutftp/PutClient.h"

namespace zu::tftp {

// zutftp [-i] <address> put <file>
// -i asks for octet (binary) mode, the only mode zutftp speaks, so it may be left out.
// -p <port>, -t <ms> and -r <count> (server port, answer time-out, resends), -n (a plain RFC 1350
// request, no options), -b <bytes> and -w <blocks> (block and window size offered) are for tests
// and diagnosis; the service tool never passes them. -h or --help shows the usage.
struct PutCommand {
    std::string host;
    std::string localPath;
    ClientOptions options;
};

using cli::HelpRequest;
using cli::UsageError;

cli::Parsed<PutCommand> parseCommandLine(const std::vector<std::string>& args);

// The one-line usage that follows an error.
std::string usageText();
// The usage with every option, for -h and --help.
std::string helpText();

}  // namespace zu::tftp
