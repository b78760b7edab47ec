// The window on the technician's screen: where it is placed in the available area, and which
// face draws the window's "MS Sans Serif".
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

#include "tests/runner/QtTestMain.h"
#include "ui/Fonts.h"
#include "ui/ScreenPlacement.h"

class DesktopFitTest : public QObject {
    Q_OBJECT

private slots:
    void frameIsPlacedInsideTheAvailableArea_data() {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("topLeft");
        // 998 x 628: the window's frame at 100 %.
        QTest::newRow("fits: centred")
            << QSize(998, 628) << QRect(0, 0, 1280, 1024) << QPoint(141, 198);
        QTest::newRow("fits beside a taskbar on the left")
            << QSize(998, 628) << QRect(60, 0, 1220, 1024) << QPoint(171, 198);
        // 1366 x 768 at 125 %, taskbar below: 1093 x 582 logical pixels.
        QTest::newRow("too tall: title bar at the top")
            << QSize(998, 628) << QRect(0, 0, 1093, 582) << QPoint(47, 0);
        QTest::newRow("too tall under a taskbar at the top")
            << QSize(998, 628) << QRect(0, 40, 1093, 542) << QPoint(47, 40);
        QTest::newRow("too wide and too tall")
            << QSize(998, 628) << QRect(10, 20, 800, 600) << QPoint(10, 20);
        QTest::newRow("exactly fits") << QSize(998, 628) << QRect(5, 7, 998, 628) << QPoint(5, 7);
        QTest::newRow("second screen to the left")
            << QSize(998, 628) << QRect(-1920, 0, 1920, 1040) << QPoint(-1459, 206);
    }
    void frameIsPlacedInsideTheAvailableArea() {
        QFETCH(QSize, frame);
        QFETCH(QRect, available);
        QFETCH(QPoint, topLeft);
        const QPoint placed = zu::ui::frameTopLeftInside(frame, available);
        QCOMPARE(placed, topLeft);
        // The title bar is always on the screen.
        QVERIFY(available.contains(placed));
    }

    void msSansSerifIsDrawnByAScalableFace_data() {
        QTest::addColumn<bool>("scalableMsSansSerif");
        QTest::addColumn<bool>("scalableTwin");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("stretch");
        QTest::addColumn<bool>("substituted");
        QTest::newRow("a scalable MS Sans Serif")
            << true << true << zu::ui::kMsSansSerif << 100 << false;
        QTest::newRow("Windows: bitmap face and its TrueType twin")
            << false << true << zu::ui::kMicrosoftSansSerif << 100 << false;
        QTest::newRow("neither: a condensed stand-in")
            << false << false << zu::ui::kMsSansSerif << 88 << true;
    }
    void msSansSerifIsDrawnByAScalableFace() {
        QFETCH(bool, scalableMsSansSerif);
        QFETCH(bool, scalableTwin);
        QFETCH(QString, family);
        QFETCH(int, stretch);
        QFETCH(bool, substituted);
        const auto face = zu::ui::chooseMsSansSerifFace(scalableMsSansSerif, scalableTwin);
        QCOMPARE(face.family, family);
        QCOMPARE(face.stretch, stretch);
        QCOMPARE(face.substituted, substituted);
    }

    // What draws the window's controls once the fonts are registered on this machine: a face
    // that scales (never a bitmap face, whose sizes snap and ignore display scaling).
    void controlsAreDrawnByAScalableFace() {
        zu::ui::registerFonts();
        for (const int pixels : {11, 13, 19}) {
            const QFont font = zu::ui::msSansSerif(pixels, true);
            const QFontInfo drawn(font);
            QVERIFY2(QFontDatabase::isSmoothlyScalable(drawn.family(), drawn.styleName()),
                     qPrintable(drawn.family()));
            QCOMPARE(drawn.pixelSize(), pixels);
        }
    }
};

ZU_QTEST_MAIN(DesktopFitTest)
#include "DesktopFitTest.moc"
