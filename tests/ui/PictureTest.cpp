// The decorative pictures: the same pixels as painting the gradient and every band with the
// painter, and one picture per size, shared by every control that shows it.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QTest>

#include "tests/runner/QtTestMain.h"
#include "ui/Picture.h"

namespace {

// The picture as the painter draws it: the gradient, then each band as an antialiased
// translucent polygon across the whole picture.
QImage paintedPicture(const QSize& size) {
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    QLinearGradient base(0, 0, size.width(), size.height());
    base.setColorAt(0.0, QColor(236, 243, 252));
    base.setColorAt(0.55, QColor(205, 222, 244));
    base.setColorAt(1.0, QColor(160, 189, 228));
    painter.fillRect(pixmap.rect(), base);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 38));
    for (int x = -size.height(); x < size.width(); x += 120) {
        QPolygon band;
        band << QPoint(x, size.height()) << QPoint(x + 40, size.height())
             << QPoint(x + 40 + size.height(), 0) << QPoint(x + size.height(), 0);
        painter.drawPolygon(band);
    }
    painter.end();
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

QString firstDifference(const QImage& got, const QImage& want) {
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                return QStringLiteral("(%1,%2): %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(got.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(want.pixel(x, y), 8, 16, QLatin1Char('0'));
    return {};
}

}  // namespace

class PictureTest : public QObject {
    Q_OBJECT

private slots:
    void samePixelsAsPaintingEveryBand_data() {
        QTest::addColumn<QSize>("size");
        // The tabs' picture and the right-hand strip; then sizes where the bands fall
        // differently: shorter and longer than one band period, one pixel, a tall thin one.
        QTest::newRow("tabs 801x809") << QSize(801, 809);
        QTest::newRow("strip 173x808") << QSize(173, 808);
        QTest::newRow("wide 500x30") << QSize(500, 30);
        QTest::newRow("tall 7x400") << QSize(7, 400);
        QTest::newRow("period 120x120") << QSize(120, 120);
        QTest::newRow("one pixel") << QSize(1, 1);
    }
    void samePixelsAsPaintingEveryBand() {
        QFETCH(QSize, size);
        const QImage got =
            zu::ui::decorativePicture(size).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage want = paintedPicture(size);
        QCOMPARE(got.size(), size);
        const QString difference = firstDifference(got, want);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A part has the pixels of the whole picture's top-left corner, whether drawn when asked
    // for or ahead on another thread; a part larger than the whole, or empty, is no picture.
    void partsHaveThePixelsOfTheWholePicture_data() {
        QTest::addColumn<QSize>("whole");
        QTest::addColumn<QSize>("part");
        QTest::addColumn<bool>("drawnAhead");
        QTest::newRow("tabs, top rows") << QSize(801, 809) << QSize(801, 601) << false;
        QTest::newRow("strip, ahead") << QSize(173, 808) << QSize(173, 599) << true;
        QTest::newRow("narrower and shorter, ahead") << QSize(500, 300) << QSize(130, 77) << true;
    }
    void partsHaveThePixelsOfTheWholePicture() {
        QFETCH(QSize, whole);
        QFETCH(QSize, part);
        QFETCH(bool, drawnAhead);
        if (drawnAhead) zu::ui::drawDecorativePicturesAhead({{whole, part}});
        const QImage got = zu::ui::decorativePicture({whole, part})
                               .toImage()
                               .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(got.size(), part);
        const QImage want = paintedPicture(whole).copy(QRect(QPoint(0, 0), part));
        const QString difference = firstDifference(got, want);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
    void noPictureForAPartOutsideTheWhole() {
        QVERIFY(zu::ui::decorativePicture({QSize(100, 100), QSize(100, 101)}).isNull());
        QVERIFY(zu::ui::decorativePicture({QSize(100, 100), QSize(0, 50)}).isNull());
        zu::ui::drawDecorativePicturesAhead({{QSize(10, 10), QSize(11, 10)}});
        QVERIFY(zu::ui::decorativePicture({QSize(10, 10), QSize(11, 10)}).isNull());
    }

    void onePicturePerSizeShared() {
        const QPixmap first = zu::ui::decorativePicture(QSize(801, 809));
        const QPixmap again = zu::ui::decorativePicture(QSize(801, 809));
        const QPixmap strip = zu::ui::decorativePicture(QSize(173, 808));
        QCOMPARE(again.cacheKey(), first.cacheKey());
        QVERIFY(strip.cacheKey() != first.cacheKey());
        QCOMPARE(strip.size(), QSize(173, 808));
    }
};

ZU_QTEST_MAIN(PictureTest)
#include "PictureTest.moc"
