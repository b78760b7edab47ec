#pragma once

#include "core/KeyListLine.h"

class QFont;

namespace zu {

// The first pair of stand-ins that `font` itself draws (its fallback fonts do not count: the
// list may have none). Arrows where the font has them, else two Windows-1252 signs.
LineBreakGlyphs lineBreakGlyphs(const QFont& font);

}  // namespace zu
