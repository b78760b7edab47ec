#pragma once

#include <QString>
#include <vector>

#include "core/RegConfig.h"

namespace zu::conf {

// How a secret (the administrator number, the wireless keys) is shown unless asked otherwise.
inline const QString kMasked = QStringLiteral("********");

// One line of a configuration or of a difference between two: a field of the screen, the
// record's length, or a byte the screen does not show.
struct FieldLine {
    QString name;
    QString value;  // as shown: masked, quoted text, hexadecimal byte
};

struct Difference {
    QString name;
    QString before;
    QString after;
};

// Every field of the screen with its value, secrets masked unless showSecrets; texts in
// double quotes (FileFormat's quoting).
std::vector<FieldLine> describe(const RegConfig& record, bool showSecrets);

// What differs between two records, field by field in the screen's order, then the length,
// then each byte the screen does not show (reserved bytes, bytes after the last field) within
// the shorter record. Secrets that differ are listed, masked unless showSecrets.
std::vector<Difference> differences(const RegConfig& a, const RegConfig& b, bool showSecrets);

}  // namespace zu::conf
