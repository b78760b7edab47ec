/*
 * Builds the text of one key-list line: code 65 with the terminal text "3" gives "A - chr(65) -
 * Term.:3".
 */
#include "core/KeyListLine.h"

#include "core/Win1252.h"

namespace zu {

QChar keyListChar(uint8_t code, const LineBreakGlyphs& lineBreaks) {
    if (code == 10) return lineBreaks.lf;
    if (code == 13) return lineBreaks.cr;
    return win1252Char(code);
}

QString keyListLine(uint8_t code, const QString& terminalText, const LineBreakGlyphs& lineBreaks) {
    return keyListChar(code, lineBreaks) + QStringLiteral(" - chr(") + QString::number(code) +
           QStringLiteral(") - Term.:") + terminalText;
}

}  // namespace zu
