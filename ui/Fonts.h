#pragma once

#include <QFont>
#include <QString>

namespace zu::ui {

inline const QString kMsSansSerif = QStringLiteral("MS Sans Serif");
inline const QString kComicSansMs = QStringLiteral("Comic Sans MS");
inline const QString kMicrosoftSansSerif = QStringLiteral("Microsoft Sans Serif");

// What draws the window's "MS Sans Serif": the family asked for, its stretch, and whether
// the name is substituted by stand-ins.
struct MsSansSerifFace {
    QString family;
    int stretch;
    bool substituted;
};
MsSansSerifFace chooseMsSansSerifFace(bool scalableMsSansSerif, bool scalableTwin);

// A font of the given family and height in pixels (the layout is drawn for 96 dpi, so
// sizes are pixels, never points). Weight is always set explicitly, so a control never
// inherits the bold caption font of the group box it sits in.
QFont pixelFont(const QString& family, int pixelSize, bool bold = false);
QFont msSansSerif(int pixelSize, bool bold = false);
QFont comicSans(int pixelSize, bool bold = false);
// The window's font, for controls that do not set their own: "MS Sans Serif", 8 pixels.
QFont windowFont();

// Makes "MS Sans Serif" and "Comic Sans MS" available: a scalable "MS Sans Serif" as it is;
// otherwise Windows' TrueType "Microsoft Sans Serif" where it exists (never the bitmap face),
// and Liberation Sans, drawn slightly condensed, where it does not. Comic
// Neue stands in for a missing "Comic Sans MS". Pixel sizes hold either way. Call once after
// QApplication exists, before building windows.
void registerFonts();

// The application's look: the Fusion style (the same everywhere, and it honours the white
// backgrounds) and the fonts above. Call once after QApplication exists.
void applyLook();

}  // namespace zu::ui
