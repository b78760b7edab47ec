#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "core/RegConfig.h"

namespace zu::conf {

// The version this zuconf writes and the only one it reads.
inline constexpr int kFormatVersion = 1;

// A configuration kept in a file: where it came from and the whole record as received.
struct SavedConfig {
    int terminal = -1;  // -1: not known
    QString address;
    QString date;  // ISO 8601 with the offset from UTC
    RegConfig record;
};

// The file's text (UTF-8): a header (format version, terminal, address, date, record length),
// every field of the screen by name and value, secrets included, and the record in
// hexadecimal. Texts are in double quotes.
QByteArray formatFile(const SavedConfig& config);

// Reads a file written by formatFile. The record comes from the hexadecimal lines; a field
// whose value was changed by hand is stored over it the way the screen's save stores it,
// every other byte stays as saved. Anything that does not hold (another format version, a
// length outside 182..255 or not that of the record, hexadecimal that does not parse, an
// unknown or repeated field, a value outside its field) throws UserError naming the line.
SavedConfig parseFile(const QByteArray& bytes);

// A text between double quotes: '\' and '"' escaped, control characters as \xNN.
QString quoteText(const QString& text);
std::optional<QString> unquoteText(const QString& quoted);

}  // namespace zu::conf
