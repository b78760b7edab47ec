#pragma once

#include <QByteArray>
#include <string>

namespace zu::conf {

// Writes a file that only its owner may read, whole or not at all: the bytes go to a new file
// beside it, created with owner-only permissions from the start, flushed to disk, and renamed
// over the target only once complete. Throws UserError (the target untouched) on failure.
// The path is UTF-8.
void writePrivateFile(const std::string& path, const QByteArray& bytes);

// Reads a whole file of at most maxBytes; throws UserError when it cannot or when it is larger.
QByteArray readSmallFile(const std::string& path, qsizetype maxBytes);

}  // namespace zu::conf
