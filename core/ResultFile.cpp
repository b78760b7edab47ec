/*
 * Reads a file's size and first line and decodes bytes to text. Both file functions open through
 * openOrThrow, which looks for the cause only after an open has failed.
 */
#include "core/ResultFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "core/UserError.h"
#include "core/Win1252.h"

namespace zu {

namespace {

// Opens the file or throws the error box text the user knows from the platform.
void openOrThrow(QFile& file, QIODevice::OpenMode mode) {
    // ExistingOnly keeps a read-write open from creating a missing file.
    if (file.open(mode | QIODevice::ExistingOnly)) return;
    const QFileInfo info(file.fileName());
    if (!info.exists()) throw UserError(QStringLiteral("File not found"));
    // ReadWrite includes the WriteOnly bit, so it counts as wanting to write.
    const bool wantsWrite = mode.testFlag(QIODevice::WriteOnly);
    if (info.isDir() || !info.isReadable() || (wantsWrite && !info.isWritable()) ||
        file.error() == QFileDevice::PermissionsError)
        throw UserError(QStringLiteral("File access denied"));
    throw UserError(file.errorString());
}

}  // namespace

qint64 resultFileSize(const QString& path) {
    QFile file(path);
    openOrThrow(file, QIODevice::ReadWrite);
    return file.size();
}

QByteArray firstLineOf(const QString& path) {
    QFile file(path);
    openOrThrow(file, QIODevice::ReadOnly);
    QByteArray line;
    char c = 0;
    while (file.getChar(&c)) {
        // CR LF ends the line at its CR; a file starting with a line end gives an empty line.
        if (c == '\n' || c == '\r') break;
        line.append(c);
    }
    return line;
}

QString decodeClientText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens in this conversion to QString, so hasError() is meaningful only after it.
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return fromWin1252(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}  // namespace zu
