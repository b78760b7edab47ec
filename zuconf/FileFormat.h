#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "core/RegConfig.h"
#include "zuconf/FileSide.h"

namespace zu::conf {

// The version this zuconf writes and the only one it reads.
inline constexpr int kFormatVersion = 1;

// A configuration kept in a file: where it came from and the whole record as received.
struct SavedConfig {
    int terminal = -1;  // -1: not known
    QString address;
    QString date;  // ISO 8601 with the offset from UTC
    RegConfig record;
    // A template: the administrator password and the wireless keys are not in the file (no
    // field line, zero bytes); a terminal written from it keeps its own.
    bool secretsLeftOut = false;
};

// The file's text (UTF-8): a header (format version, terminal, address, date, record length),
// every field of the screen by name and value, secrets included, and the record in
// hexadecimal. Texts are in double quotes. A template leaves the secrets' lines out and writes
// their bytes as zero, with no key of its own: any zuconf reads it.
QByteArray formatFile(const SavedConfig& config);

// Reads a file written by formatFile. The record comes from the hexadecimal lines, and each
// field line must say what those bytes show (a value written another way that stores the
// same, "02" for "2", agrees). Where a field line and the bytes disagree, one of the two was
// changed by hand and the file cannot say which: the file is refused naming the field and
// both values (secrets masked), unless prefer says which wins. With Fields, a field's line is
// stored over the bytes the way the screen's save stores it, every other byte stays as saved;
// with Record, the bytes stay. Anything that does not hold (another format version, a length
// outside 182..255 or not that of the record, hexadecimal that does not parse, an unknown or
// repeated field, a value outside its field) throws UserError naming the line. A file without
// a line for any of the secrets is a template.
SavedConfig parseFile(const QByteArray& bytes, FileSide prefer = FileSide::None);

// A text between double quotes: '\' and '"' escaped, control characters as \xNN.
QString quoteText(const QString& text);
std::optional<QString> unquoteText(const QString& quoted);

// A text as it may reach a terminal window: control characters (C0, DEL, C1) as \xNN, so that
// nothing read from a file or a terminal can move the cursor or change the colours.
QString escapeControls(const QString& text);
std::string escapeControls(const std::string& utf8);

}  // namespace zu::conf
