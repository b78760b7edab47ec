#pragma once

#include <QByteArray>
#include <QString>

namespace zu {

// File steps of the firmware result check. Failures throw UserError with the platform's
// file error text: "File not found", "File access denied", or the system's own text.

// Opens the file for reading and writing (it must exist), takes its size and closes it.
qint64 resultFileSize(const QString& path);

// The first line of a text file, up to its first line end (LF, CR LF or CR), without it.
QByteArray firstLineOf(const QString& path);

// The client's output as text: UTF-8 when it is valid UTF-8, else Windows-1252.
QString decodeClientText(const QByteArray& bytes);

}  // namespace zu
