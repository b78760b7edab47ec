#include "ui/Fonts.h"

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QStringList>
#include <QStyleFactory>

namespace zu::ui {
namespace {

// Where the distributions put font files, for a font the font configuration does not list.
const QString kFontFolder = QStringLiteral("/usr/share/fonts");

// The face that draws what the window asks for as "MS Sans Serif" (see registerFonts).
MsSansSerifFace g_msSansSerif{kMsSansSerif, QFont::Unstretched, false};

// Loads every font file under the fonts folder whose name matches one of the patterns.
void loadFontFiles(const QStringList& patterns) {
    QDirIterator it(kFontFolder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) QFontDatabase::addApplicationFont(it.next());
}

bool hasFamily(const QString& family) { return QFontDatabase::families().contains(family); }

}  // namespace

MsSansSerifFace chooseMsSansSerifFace(bool scalableMsSansSerif, bool scalableTwin) {
    // The name itself when it scales. Windows keeps "MS Sans Serif" as a bitmap face whose
    // sizes snap and do not follow display scaling: its TrueType twin "Microsoft Sans Serif",
    // with the same widths, is asked for by name (Qt substitutes only a missing family, and
    // the bitmap one is there). Elsewhere (and under Wine, which has neither) Liberation Sans
    // stands in, drawn condensed: it is wider than the original.
    if (scalableMsSansSerif) return {kMsSansSerif, QFont::Unstretched, false};
    if (scalableTwin) return {kMicrosoftSansSerif, QFont::Unstretched, false};
    return {kMsSansSerif, 88, true};
}

QFont pixelFont(const QString& family, int pixelSize, bool bold) {
    const bool msSans = family == kMsSansSerif;
    QFont font(msSans ? g_msSansSerif.family : family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(false);
    if (msSans && g_msSansSerif.stretch != QFont::Unstretched)
        font.setStretch(g_msSansSerif.stretch);
    return font;
}

QFont msSansSerif(int pixelSize, bool bold) { return pixelFont(kMsSansSerif, pixelSize, bold); }

QFont comicSans(int pixelSize, bool bold) { return pixelFont(kComicSansMs, pixelSize, bold); }

QFont windowFont() { return msSansSerif(8); }

void registerFonts() {
    // Only an installed face that scales will do (Wine's file of that name, which the system
    // does not list, holds one bitmap size: it is not looked for).
    const bool scalableMsSansSerif =
        hasFamily(kMsSansSerif) && QFontDatabase::isSmoothlyScalable(kMsSansSerif);
    const bool scalableTwin = !scalableMsSansSerif && hasFamily(kMicrosoftSansSerif) &&
                              QFontDatabase::isSmoothlyScalable(kMicrosoftSansSerif);
    g_msSansSerif = chooseMsSansSerifFace(scalableMsSansSerif, scalableTwin);
    if (g_msSansSerif.substituted)
        QFont::insertSubstitutions(kMsSansSerif,
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                    QStringLiteral("DejaVu Sans")});
    if (!hasFamily(kComicSansMs)) {
        if (!hasFamily(QStringLiteral("Comic Neue")))
            loadFontFiles(
                {QStringLiteral("ComicNeue-Regular.*"), QStringLiteral("ComicNeue-Bold.*")});
        QFont::insertSubstitutions(kComicSansMs,
                                   {QStringLiteral("Comic Neue"), QStringLiteral("DejaVu Sans")});
    }
}

void applyLook() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    registerFonts();
}

}  // namespace zu::ui
