#pragma once

#include <string>
#include <variant>
#include <vector>

#include "tools/zutftp/PutClient.h"

namespace zu::tftp {

// zutftp [-i] <address> put <file>
// -i asks for octet (binary) mode, the only mode zutftp speaks, so it may be left out.
// -p <port>, -t <ms> and -r <count> (server port, answer time-out, resends) are for tests
// and diagnosis; the service tool never passes them.
struct PutCommand {
    std::string host;
    std::string localPath;
    ClientOptions options;
};

struct UsageError {
    std::string text;
};

std::variant<PutCommand, UsageError> parseCommandLine(const std::vector<std::string>& args);

std::string usageText();

}  // namespace zu::tftp
