/*
 * Prepares the title and error text for message boxes.
 */
#include "core/Messages.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace zu {

QString errorBoxText(const QString& text) {
    // Compares character codes: "Falha" and "Fim?" gain a full stop, "Fim!" does not.
    if (!text.isEmpty() && text.back().unicode() > u'.') return text + u'.';
    return text;
}

QString applicationTitle() {
    const QString path = QCoreApplication::applicationFilePath();
    if (path.isEmpty()) return QCoreApplication::applicationName();
    return QFileInfo(path).completeBaseName();
}

}  // namespace zu
