#include "ui/Fonts.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QStringList>

namespace zu::ui {
namespace {

// Debian's fonts-wine puts its files here; other distributions use the fonts tree.
const QStringList kFontFolders = {QStringLiteral("/usr/share/wine/fonts"),
                                  QStringLiteral("/usr/share/fonts")};

// Loads every font file whose name matches one of the patterns; true if one loaded.
bool loadFontFiles(const QStringList& patterns) {
    bool loaded = false;
    for (const QString& folder : kFontFolders) {
        QDirIterator it(folder, patterns, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            if (QFontDatabase::addApplicationFont(it.next()) >= 0) loaded = true;
        }
        if (loaded) return true;
    }
    return false;
}

bool hasFamily(const QString& family) { return QFontDatabase::families().contains(family); }

}  // namespace

QFont pixelFont(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(false);
    return font;
}

QFont msSansSerif(int pixelSize, bool bold) { return pixelFont(kMsSansSerif, pixelSize, bold); }

QFont comicSans(int pixelSize, bool bold) { return pixelFont(kComicSansMs, pixelSize, bold); }

void registerFonts() {
    if (!hasFamily(kMsSansSerif) &&
        !loadFontFiles({QStringLiteral("ms_sans_serif*.ttf"), QStringLiteral("sserif*.fon")})) {
        QFont::insertSubstitutions(kMsSansSerif,
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    }
    if (!hasFamily(kComicSansMs)) {
        if (!hasFamily(QStringLiteral("Comic Neue")))
            loadFontFiles({QStringLiteral("ComicNeue-Regular.*"), QStringLiteral("ComicNeue-Bold.*")});
        QFont::insertSubstitutions(kComicSansMs,
                                   {QStringLiteral("Comic Neue"), QStringLiteral("DejaVu Sans")});
    }
}

}  // namespace zu::ui
