#include "ui/Fonts.h"

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QStringList>
#include <QStyleFactory>

namespace zu::ui {
namespace {

// Debian's fonts-wine puts its files here; other distributions use the fonts tree.
const QStringList kFontFolders = {QStringLiteral("/usr/share/wine/fonts"),
                                  QStringLiteral("/usr/share/fonts")};

// The stand-in for "MS Sans Serif" is wider than the original; drawing it condensed keeps
// the texts inside the fixed control sizes. 100 when the real family or its twin is in use.
int g_msSansSerifStretch = QFont::Unstretched;

// Loads every font file whose name matches one of the patterns; the ids of those loaded.
QList<int> loadFontFiles(const QStringList& patterns) {
    QList<int> ids;
    for (const QString& folder : kFontFolders) {
        QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const int id = QFontDatabase::addApplicationFont(it.next());
            if (id >= 0) ids << id;
        }
        if (!ids.isEmpty()) return ids;
    }
    return ids;
}

// Wine's "MS Sans Serif" file holds one bitmap size only: it ignores pixel sizes and bold.
// Use it only when it scales; otherwise drop it so the substitutes below take its place.
bool loadScalableMsSansSerif() {
    const QList<int> ids = loadFontFiles({QStringLiteral("ms_sans_serif*.ttf")});
    if (ids.isEmpty()) return false;
    if (QFontDatabase::isSmoothlyScalable(kMsSansSerif)) return true;
    for (int id : ids) QFontDatabase::removeApplicationFont(id);
    return false;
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
    const bool realMsSansSerif = hasFamily(kMsSansSerif)
                                     ? QFontDatabase::isSmoothlyScalable(kMsSansSerif)
                                     : loadScalableMsSansSerif();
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
