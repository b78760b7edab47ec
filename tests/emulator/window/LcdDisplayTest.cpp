// The display widget paints what its snapshot holds: characters, blanks and the cursor.
#include <QImage>
#include <QTest>

#include "emulator/window/LcdDisplay.h"
#include "tests/runner/QtTestMain.h"

using zu::emu::CursorStyle;
using zu::emu::LcdDisplay;
using zu::emu::LcdSnapshot;

namespace {

// Paints the widget off-screen: grab() needs no show(). The resize comes first because the grabbed
// image has the widget's current size, and it is repeated on each call since the size hint changes
// with the snapshot's rows and columns.
QImage render(LcdDisplay& lcd) {
    lcd.resize(lcd.sizeHint());
    return lcd.grab().toImage();
}

// Row and column count from 0. The rectangle comes from the widget's present layout, so the image
// must be a render of the snapshot it still holds, or one with the same dimensions.
QImage cell(const QImage& image, const LcdDisplay& lcd, int row, int column) {
    return image.copy(lcd.cellRect(row, column));
}

// One string per display row, each padded with spaces to the full width, as the tests take rows()
// and columns() from them.
LcdSnapshot snapshot(std::vector<std::string> lines, CursorStyle cursor, int line = 0,
                     int column = 0) {
    LcdSnapshot s;
    s.lines = std::move(lines);
    s.cursor = cursor;
    s.cursorLine = line;
    s.cursorColumn = column;
    return s;
}

}  // namespace

// Cells are compared with other cells of the widget's own renders, not with stored images, so the
// expectations do not depend on one font's exact pixels.
class LcdDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void cellsWithCharactersDifferFromBlankCells() {
        LcdDisplay lcd;
        lcd.setSnapshot(snapshot({"AB              ", "               x"}, CursorStyle::None));
        const QImage image = render(lcd);
        QVERIFY(!image.isNull());
        // Only columns 0 and 1 of row 0 and column 15 of row 1 hold characters, so this cell is a
        // space.
        const QImage blank = cell(image, lcd, 0, 5);
        QCOMPARE(cell(image, lcd, 1, 3), blank);  // blanks look alike
        QVERIFY(cell(image, lcd, 0, 0) != blank);
        QVERIFY(cell(image, lcd, 0, 1) != blank);
        QVERIFY(cell(image, lcd, 0, 0) != cell(image, lcd, 0, 1));
        QVERIFY(cell(image, lcd, 1, 15) != blank);
    }

    void sizeFollowsTheDisplayType() {
        LcdDisplay lcd;
        lcd.setSnapshot(
            snapshot(std::vector<std::string>(4, std::string(20, ' ')), CursorStyle::None));
        QCOMPARE(lcd.rows(), 4);
        QCOMPARE(lcd.columns(), 20);
        const QSize small = lcd.sizeHint();
        lcd.setSnapshot(
            snapshot(std::vector<std::string>(2, std::string(40, ' ')), CursorStyle::None));
        // From 20x4 to 40x2 the columns double and the rows halve, so the hint must grow wider and
        // lower.
        QVERIFY(lcd.sizeHint().width() > small.width());
        QVERIFY(lcd.sizeHint().height() < small.height());
        // The last cell lies inside the widget.
        QVERIFY(QRect(QPoint(0, 0), lcd.sizeHint()).contains(lcd.cellRect(1, 39)));
    }

    // The cursor stays at row 1, column 4 of an all-blank display, so any difference from cell (0,
    // 0) comes from the cursor alone.
    void cursorFollowsTheRecordsCursorType() {
        LcdDisplay lcd;
        const std::vector<std::string> blank(2, std::string(16, ' '));
        lcd.setSnapshot(snapshot(blank, CursorStyle::None, 1, 4));
        const QImage none = render(lcd);
        QCOMPARE(cell(none, lcd, 1, 4), cell(none, lcd, 0, 0));

        lcd.setSnapshot(snapshot(blank, CursorStyle::Fixed, 1, 4));
        const QImage fixed = render(lcd);
        QVERIFY(cell(fixed, lcd, 1, 4) != cell(fixed, lcd, 0, 0));
        lcd.blinkTick();  // a fixed cursor does not blink
        QVERIFY(lcd.cursorVisible());

        lcd.setSnapshot(snapshot(blank, CursorStyle::Blinking, 1, 4));
        const QImage on = render(lcd);
        QVERIFY(cell(on, lcd, 1, 4) != cell(on, lcd, 0, 0));
        // Calling the tick directly moves to the hidden half of the blink without waiting for time
        // to pass.
        lcd.blinkTick();
        QVERIFY(!lcd.cursorVisible());
        const QImage off = render(lcd);
        QCOMPARE(cell(off, lcd, 1, 4), cell(off, lcd, 0, 0));
    }

    void cursorTypeByteAndCharacterSet() {
        QCOMPARE(zu::emu::cursorStyleFromByte(0), CursorStyle::None);
        QCOMPARE(zu::emu::cursorStyleFromByte(1), CursorStyle::Fixed);
        QCOMPARE(zu::emu::cursorStyleFromByte(2), CursorStyle::Blinking);
        QCOMPARE(zu::emu::cursorStyleFromByte(9), CursorStyle::Blinking);  // past the last item

        LcdDisplay lcd;
        // Byte E1 is á in Latin-1, and the control byte 01 is expected as a dot; these 4 bytes and
        // 12 spaces fill 16 columns.
        lcd.setSnapshot(
            snapshot({std::string("Ol\xE1\x01", 4) + std::string(12, ' '), std::string(16, ' ')},
                     CursorStyle::None));
        QCOMPARE(lcd.lineText(0), QString::fromUtf8("Olá.") + QString(12, ' '));
    }
};

ZU_QTEST_MAIN(LcdDisplayTest)
#include "LcdDisplayTest.moc"
