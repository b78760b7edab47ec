#include "ui/Picture.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <QBrush>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>
#include <QPolygon>
#include <cstddef>
#include <future>
#include <utility>
#include <vector>

namespace zu::ui {
namespace {

// The bands: white at 15 % opacity, 40 pixels wide, one every 120 pixels along a row, their
// sides at 45 degrees (rising to the right).
constexpr int kBandStep = 120;
constexpr int kBandWidth = 40;
const QColor kBandColour(255, 255, 255, 38);

// The band whose lower left corner is at (x, height) and whose upper left corner is at
// (x + height, 0).
QPolygon band(int x, int height) {
    QPolygon polygon;
    polygon << QPoint(x, height) << QPoint(x + kBandWidth, height)
            << QPoint(x + kBandWidth + height, 0) << QPoint(x + height, 0);
    return polygon;
}

// The bands start at x = -height, so they cover the points whose x + y lies within
// [k * 120, k * 120 + 40], and their sides pass through pixel corners. How much of the
// pixel (x, y) they cover therefore depends on (x + y) mod 120 alone. The antialiasing
// rasterizer draws that once, in a picture one row high: pixel 120 + s of it is what every
// pixel with (x + y) mod 120 == s gets (the second band gives the half-covered pixel just
// before it). Drawing each band across a tall picture costs about 2 ms a band; this costs
// next to nothing, with the same coverage and so the same pixels.
QImage bandPeriod() {
    QImage row(3 * kBandStep, 1, QImage::Format_ARGB32_Premultiplied);
    row.fill(Qt::transparent);
    QPainter painter(&row);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBandColour);
    painter.drawPolygon(band(kBandStep - 1, 1));
    painter.drawPolygon(band(2 * kBandStep - 1, 1));
    painter.end();
    return row.copy(kBandStep, 0, kBandStep, 1);
}

// The bands alone, premultiplied, as a tile of one period each way: pixel (x, y) of it is
// the coverage of (x + y) mod 120, which repeats every 120 pixels along both axes. Tiling it
// over the gradient is the same blend the painter makes when it fills the bands with their
// translucent colour.
QImage bandTile() {
    const QImage period = bandPeriod();
    const auto* source = reinterpret_cast<const QRgb*>(period.constScanLine(0));
    QImage tile(kBandStep, kBandStep, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kBandStep; ++y) {
        auto* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
        for (int x = 0; x < kBandStep; ++x) line[x] = source[(x + y) % kBandStep];
    }
    return tile;
}

// An image of that size to draw on. On Linux its memory is faulted in by one call
// (MAP_POPULATE) rather than a fault per page as the painter first writes it: on a virtual
// machine 0.6 ms instead of 6.7 ms for the tabs' picture.
QImage newImage(const QSize& size) {
#ifdef __linux__
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(size.height());
    void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (data != MAP_FAILED) {
        struct Mapping {
            void* data;
            std::size_t bytes;
        };
        // The image and every pixmap sharing it unmap the memory with their last copy.
        return QImage(
            static_cast<uchar*>(data), size.width(), size.height(), bytesPerLine,
            QImage::Format_RGB32,
            [](void* info) {
                auto* mapping = static_cast<Mapping*>(info);
                ::munmap(mapping->data, mapping->bytes);
                delete mapping;
            },
            new Mapping{data, bytes});
    }
#endif
    return QImage(size, QImage::Format_RGB32);
}

// Drawn on a QImage, which any thread may paint on; a pixmap is made of it on the GUI thread.
// The gradient spans the whole picture; the bands' tile starts at its top-left corner.
QImage drawPicture(const PicturePart& picture) {
    QImage image = newImage(picture.part);
    QPainter painter(&image);
    QLinearGradient base(0, 0, picture.whole.width(), picture.whole.height());
    base.setColorAt(0.0, QColor(236, 243, 252));
    base.setColorAt(0.55, QColor(205, 222, 244));
    base.setColorAt(1.0, QColor(160, 189, 228));
    painter.fillRect(image.rect(), base);
    painter.fillRect(image.rect(), QBrush(bandTile()));
    painter.end();
    return image;
}

bool drawable(const PicturePart& picture) {
    return !picture.part.isEmpty() && picture.part.width() <= picture.whole.width() &&
           picture.part.height() <= picture.whole.height();
}

QString cacheKey(const PicturePart& picture) {
    return QStringLiteral("zu-decorative-%1x%2-%3x%4")
        .arg(picture.whole.width())
        .arg(picture.whole.height())
        .arg(picture.part.width())
        .arg(picture.part.height());
}

// Pictures being drawn on another thread, in order. GUI thread only.
struct Ahead {
    std::vector<PicturePart> pictures;
    std::future<std::vector<QImage>> images;
};
Ahead& ahead() {
    static Ahead pending;
    return pending;
}

// Waits for the pictures drawn ahead, if any, and puts them in the cache.
void collectAhead() {
    Ahead& pending = ahead();
    if (!pending.images.valid()) return;
    std::vector<QImage> images = pending.images.get();
    for (std::size_t i = 0; i < images.size(); ++i)
        QPixmapCache::insert(cacheKey(pending.pictures[i]),
                             QPixmap::fromImage(std::move(images[i])));
    pending.pictures.clear();
}

}  // namespace

void drawDecorativePicturesAhead(std::vector<PicturePart> pictures) {
    collectAhead();
    std::erase_if(pictures, [](const PicturePart& picture) { return !drawable(picture); });
    if (pictures.empty()) return;
    Ahead& pending = ahead();
    pending.pictures = pictures;
    // A thread of its own (std::async), so the hand-over is one the thread checkers see.
    pending.images = std::async(std::launch::async, [pictures = std::move(pictures)] {
        std::vector<QImage> images;
        images.reserve(pictures.size());
        for (const PicturePart& picture : pictures) images.push_back(drawPicture(picture));
        return images;
    });
}

QPixmap decorativePicture(const PicturePart& picture) {
    if (!drawable(picture)) return QPixmap();
    // The three tabs show one picture: draw it once and share it.
    const QString key = cacheKey(picture);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    collectAhead();
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap::fromImage(drawPicture(picture));
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

QPixmap decorativePicture(const QSize& size) { return decorativePicture({size, size}); }

QLabel* makePicture(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* picture = new QLabel(parent);
    picture->setObjectName(name);
    picture->setGeometry(geometry);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setScaledContents(false);
    picture->setFocusPolicy(Qt::NoFocus);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    return picture;
}

}  // namespace zu::ui
