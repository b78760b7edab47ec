#pragma once

#include <QFont>
#include <QString>

namespace zu::ui {

inline const QString kMsSansSerif = QStringLiteral("MS Sans Serif");
inline const QString kComicSansMs = QStringLiteral("Comic Sans MS");
inline const QString kMicrosoftSansSerif = QStringLiteral("Microsoft Sans Serif");

// A font of the given family and height in pixels (the layout is drawn for 96 dpi, so
// sizes are pixels, never points). Weight is always set explicitly, so a control never
// inherits the bold caption font of the group box it sits in.
QFont pixelFont(const QString& family, int pixelSize, bool bold = false);
QFont msSansSerif(int pixelSize, bool bold = false);
QFont comicSans(int pixelSize, bool bold = false);

// Makes "MS Sans Serif" and "Comic Sans MS" available. A scalable "MS Sans Serif" file found
// in the Wine or system font folders is loaded; otherwise Windows' "Microsoft Sans Serif" is
// used where it exists, and Liberation Sans, drawn slightly condensed, where it does not. Comic
// Neue stands in for a missing "Comic Sans MS". Pixel sizes hold either way. Call once after
// QApplication exists, before building windows.
void registerFonts();

// The application's look: the Fusion style (the same everywhere, and it honours the white
// backgrounds) and the fonts above. Call once after QApplication exists.
void applyLook();

}  // namespace zu::ui
