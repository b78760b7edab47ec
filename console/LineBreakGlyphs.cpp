#include "console/LineBreakGlyphs.h"

#include <QFont>
#include <QRawFont>
#include <iterator>

namespace zu {
namespace {

// In order of preference. The control pictures U+240A and U+240D are missing from the usual
// fonts (MS Sans Serif and its stand-ins), which then draw the same empty box for both.
const LineBreakGlyphs kCandidates[] = {
    {QChar(0x2193), QChar(0x2190)},  // ↓ line feed, ← carriage return
    {QChar(0x00AC), QChar(0x00B6)},  // ¬ and ¶, in Windows-1252 and so in every text font
};

}  // namespace

LineBreakGlyphs lineBreakGlyphs(const QFont& font) {
    const QRawFont raw = QRawFont::fromFont(font);
    for (const LineBreakGlyphs& pair : kCandidates) {
        if (raw.isValid() && raw.supportsCharacter(pair.lf) && raw.supportsCharacter(pair.cr))
            return pair;
    }
    return kCandidates[std::size(kCandidates) - 1];
}

}  // namespace zu
