#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

namespace zu {

// How the key list shows the key codes LF (10) and CR (13): as their own characters they
// would break the list's line, so each shows as a stand-in character that tells it apart.
// Which stand-ins depends on the list's font (console/LineBreakGlyphs.h picks them).
struct LineBreakGlyphs {
    QChar lf;
    QChar cr;
};

// The character a key code shows as in the list: its Windows-1252 character, except LF and
// CR, which show as their stand-ins.
QChar keyListChar(uint8_t code, const LineBreakGlyphs& lineBreaks);

// One key-list line: the key's character, " - chr(", the code, ") - Term.:", the text.
QString keyListLine(uint8_t code, const QString& terminalText, const LineBreakGlyphs& lineBreaks);

}  // namespace zu
