/*
 * Gives the reason for a failed file operation in Portuguese. The std::error_code overload reduces
 * a code to its portable errno value where it can and passes that to the errno overload, which
 * holds the sentences.
 */
#include "zuconf/SystemError.h"

#include <cerrno>
#include <cstring>

namespace zu::conf {

QString systemErrorText(int errnoValue) {
    switch (errnoValue) {
        case ENOENT:
            return QStringLiteral("arquivo ou pasta inexistente");
        case EACCES:
        case EPERM:
            return QStringLiteral("permissão negada");
        case EEXIST:
            return QStringLiteral("já existe");
        case EISDIR:
            return QStringLiteral("é uma pasta");
        case ENOTDIR:
            return QStringLiteral("uma parte do caminho não é uma pasta");
        case ENOSPC:
            return QStringLiteral("disco cheio");
        case EROFS:
            return QStringLiteral("sistema de arquivos somente para leitura");
        case ENAMETOOLONG:
            return QStringLiteral("nome longo demais");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("arquivos abertos demais");
        case EBUSY:
            return QStringLiteral("em uso por outro programa");
        case EIO:
            return QStringLiteral("erro de entrada e saída");
        case EINVAL:
            return QStringLiteral("nome inválido");
        // strerror answers in the system's local encoding, hence fromLocal8Bit.
        default:
            return QString::fromLocal8Bit(std::strerror(errnoValue));
    }
}

QString systemErrorText(const std::error_code& error) {
    // Windows' own codes map to the portable ones where there is one.
    const std::error_condition portable = error.default_error_condition();
    // Only a generic code may be read as an errno. Windows' access denied is 5 and maps to EACCES;
    // taken unmapped, 5 would be EIO and give the wrong sentence. Codes without a portable match
    // keep the system's message.
    if (portable.category() == std::generic_category()) return systemErrorText(portable.value());
    return QString::fromStdString(error.message());
}

}  // namespace zu::conf
