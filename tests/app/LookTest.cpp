// What the user sees of the main window, read from rendered pixels and the fonts in use:
// group boxes and radio groups on every tab, their edges, and the key list's glyphs.
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRawFont>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/Form1.h"
#include "tests/runner/QtTestMain.h"
#include "tests/support/Child.h"
#include "tests/support/FakeLink.h"
#include "tests/support/TestContext.h"
#include "ui/Fonts.h"
#include "ui/RadioGroup.h"

using zu::test::child;

namespace {

const QRgb kWhite = qRgb(255, 255, 255);

struct Window {
    zu::FakeLink link;
    zu::RecordingMessageSink messages;
    std::unique_ptr<zu::Form1> form;

    Window() {
        form = std::make_unique<zu::Form1>(link, messages, [](int) {});
        form->show();
    }
};

// The box as it paints itself, without its controls: what shows between them.
QImage boxAlone(QGroupBox* box) {
    QPixmap pixmap(box->size());
    pixmap.fill(Qt::magenta);
    box->render(&pixmap, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return pixmap.toImage();
}

QString rgb(QRgb c) {
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// The row of the frame's top line: the first non-white pixel from the top, near the right
// edge where no caption is.
int topLineRow(const QImage& image) {
    const int x = image.width() - 4;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) != kWhite) return y;
    return -1;
}

// A radio item's circle, in its group's coordinates.
QRect indicatorInGroup(QRadioButton* item) {
    QStyleOptionButton option;
    option.initFrom(item);
    option.text = item->text();
    const QRect r = item->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, item);
    return r.translated(item->pos());
}

}  // namespace

class LookTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { zu::ui::applyLook(); }

    void everyGroupBoxIsWhiteInside() {
        Window w;
        const auto boxes = w.form->findChildren<QGroupBox*>();
        QVERIFY(boxes.size() >= 40);  // tab 1, the configuration tab and the firmware tab
        for (QGroupBox* box : boxes) {
            const QImage image = boxAlone(box);
            const QRect inside = box->contentsRect();
            QVERIFY2(inside.height() > 4 && inside.width() > 4, qPrintable(box->objectName()));
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                for (int x = inside.left(); x <= inside.right(); ++x) {
                    if (image.pixel(x, y) == kWhite) continue;
                    QFAIL(qPrintable(QStringLiteral("%1 at (%2,%3) is %4, not white")
                                         .arg(box->objectName())
                                         .arg(x)
                                         .arg(y)
                                         .arg(rgb(image.pixel(x, y)))));
                }
            }
        }
    }

    // GBLeDados has a flat edge: one dark line, the same all round. The other boxes have
    // the etched edge: a white line outside a grey one.
    void gbLeDadosHasTheFlatEdge() {
        Window w;
        const auto boxes = w.form->findChildren<QGroupBox*>();
        for (QGroupBox* box : boxes) {
            const QImage image = boxAlone(box);
            const int mid = image.height() * 3 / 4;
            const int right = image.width() - 1;
            const QRgb left = image.pixel(0, mid);
            const QRgb outerRight = image.pixel(right, mid);
            const QRgb bottom = image.pixel(image.width() / 2, image.height() - 1);
            const QString what = box->objectName() + " left " + rgb(left) + " right " +
                                 rgb(outerRight) + " bottom " + rgb(bottom);
            QVERIFY2(left != kWhite, qPrintable(what));
            if (box->objectName() == "GBLeDados") {
                QVERIFY2(outerRight == left && bottom == left, qPrintable(what));
                QVERIFY2(qGray(left) < 128, qPrintable(what));
                QCOMPARE(image.pixel(1, mid), kWhite);
            } else {
                QVERIFY2(outerRight == kWhite && image.pixel(right - 1, mid) == left,
                         qPrintable(what));
            }
        }
    }

    // The frame's top line runs above the items: in RGInterface it used to cross the circles.
    void radioItemsSitBelowTheFrameLine() {
        Window w;
        const auto groups = w.form->findChildren<zu::ui::RadioGroup*>();
        QVERIFY(groups.size() >= 17);  // RGInterface and RadioGroup1 to RadioGroup16
        for (zu::ui::RadioGroup* group : groups) {
            const int line = topLineRow(boxAlone(group));
            QVERIFY2(line >= 0, qPrintable(group->objectName()));
            for (int i = 0; i < group->count(); ++i) {
                QRadioButton* item = group->item(i);
                const QRect circle = indicatorInGroup(item);
                const QString what = QStringLiteral("%1 item %2: circle %3..%4, line %5")
                                         .arg(group->objectName())
                                         .arg(i)
                                         .arg(circle.top())
                                         .arg(circle.bottom())
                                         .arg(line);
                QVERIFY2(circle.top() > line, qPrintable(what));
                // Whole: neither cut by the item's own bounds nor by the bottom edge.
                QVERIFY2(item->geometry().contains(circle), qPrintable(what));
                QVERIFY2(circle.bottom() < group->height() - 2, qPrintable(what));
            }
        }
        // The pixels agree: the line row runs plain across RGInterface's "Paralela" circle
        // (the caption covers the line above "Serial").
        auto* rg = child<zu::ui::RadioGroup>(*w.form, "RGInterface");
        const QImage image = rg->grab().toImage();
        const int line = topLineRow(boxAlone(rg));
        const QRect circle = indicatorInGroup(rg->item(1));
        const QRgb lineColour = image.pixel(image.width() - 4, line);
        for (int x = circle.left(); x <= circle.right(); ++x)
            QCOMPARE(rgb(image.pixel(x, line)), rgb(lineColour));
    }

    // LF and CR keys: two different characters that the list's own font draws.
    void lineBreakKeysShowAsGlyphsOfTheListFont() {
        Window w;
        auto* memo = child<QPlainTextEdit>(*w.form, "MMteclas");
        w.form->estado().NTerm = 1;
        w.link.setSlot(0, "10.0.0.1", "7");
        w.link.queueKeys(7, {10, 13});
        auto* timer1 = child<QTimer>(*w.form, "Timer1");
        timer1->setInterval(1);
        timer1->start();
        QTRY_VERIFY(memo->document()->blockCount() >= 2);
        timer1->stop();

        const QStringList lines = memo->toPlainText().split(u'\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].endsWith(" - chr(10) - Term.:7"));
        QVERIFY(lines[1].endsWith(" - chr(13) - Term.:7"));
        const QChar lf = lines[0].at(0);
        const QChar cr = lines[1].at(0);
        QVERIFY(lf != cr);

        const QFont font = memo->font();
        const QRawFont raw = QRawFont::fromFont(font);
        qInfo("key list font: %s", qPrintable(QFontInfo(font).family()));
        for (QChar c : {lf, cr}) {
            const QString what = QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QChar('0'));
            QVERIFY2(c.isPrint(), qPrintable(what));
            QVERIFY2(raw.supportsCharacter(c), qPrintable(what));
            QVERIFY2(QFontMetrics(font).inFont(c), qPrintable(what));
        }
    }
};

ZU_QTEST_MAIN(LookTest)
#include "LookTest.moc"
