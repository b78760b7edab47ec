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

// The stand-in for "MS Sans Serif" is wider than the original; drawing it condensed keeps
// the texts inside the fixed control sizes. 100 when the real family or its twin is in use.
int g_msSansSerifStretch = QFont::Unstretched;

// Loads every font file under the fonts folder whose name matches one of the patterns.
void loadFontFiles(const QStringList& patterns) {
    QDirIterator it(kFontFolder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) QFontDatabase::addApplicationFont(it.next());
}

bool hasFamily(const QString& family) { return QFontDatabase::families().contains(family); }

}  // namespace

QFont pixelFont(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(false);
    if (family == kMsSansSerif && g_msSansSerifStretch != QFont::Unstretched)
        font.setStretch(g_msSansSerifStretch);
    return font;
}

QFont msSansSerif(int pixelSize, bool bold) { return pixelFont(kMsSansSerif, pixelSize, bold); }

QFont comicSans(int pixelSize, bool bold) { return pixelFont(kComicSansMs, pixelSize, bold); }

void registerFonts() {
    // Only an installed face that scales will do (Wine's file of that name, which the system
    // does not list, holds one bitmap size: it is not looked for).
    const bool realMsSansSerif =
        hasFamily(kMsSansSerif) && QFontDatabase::isSmoothlyScalable(kMsSansSerif);
    if (!realMsSansSerif) {
        // Windows keeps "MS Sans Serif" as a bitmap face that does not scale; its TrueType twin
        // "Microsoft Sans Serif" has the same widths, so it is drawn as it is. Elsewhere (and
        // under Wine, which has neither) Liberation Sans stands in, drawn condensed.
        if (QFontDatabase::isSmoothlyScalable(kMicrosoftSansSerif)) {
            QFont::insertSubstitution(kMsSansSerif, kMicrosoftSansSerif);
        } else {
            QFont::insertSubstitutions(kMsSansSerif,
                                       {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                        QStringLiteral("DejaVu Sans")});
            g_msSansSerifStretch = 88;
        }
    }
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
