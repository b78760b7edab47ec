#pragma once

#include <QChar>

class QFont;

namespace zu {

// How the key list shows the key codes LF (10) and CR (13): as their own characters they
// would break the list's line, so each shows as a stand-in character that tells it apart.
struct LineBreakGlyphs {
    QChar lf;
    QChar cr;
};

// The first pair of stand-ins that `font` itself draws (its fallback fonts do not count: the
// list may have none). Arrows where the font has them, else two Windows-1252 signs.
LineBreakGlyphs lineBreakGlyphs(const QFont& font);

}  // namespace zu
