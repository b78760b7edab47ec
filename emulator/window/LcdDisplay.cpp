/*
 * Paints a character display from a stored snapshot. A new snapshot replaces the old one, is
 * converted once to displayable text, restarts the cursor's visible phase and requests a repaint;
 * the timer then flips that phase while the cursor blinks. Painting reads the snapshot and the
 * converted text together, row by row, so the two must keep the same number of rows.
 */
#include "emulator/window/LcdDisplay.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <algorithm>

#include "emulator/ScreenText.h"

namespace zu::emu {

namespace {

const QColor kGlass(0x9c, 0xb8, 0x4a);
const QColor kBezel(0x2b, 0x33, 0x22);
const QColor kCell(0x8b, 0xa6, 0x3e);
const QColor kInk(0x1c, 0x26, 0x10);

}  // namespace

// A byte of 7, for example, is cut to 2 and gives Blinking.
CursorStyle cursorStyleFromByte(uint8_t value) {
    return static_cast<CursorStyle>(std::min<int>(value, 2));
}

LcdDisplay::LcdDisplay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LcdDisplay"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_blink.setInterval(500);
    connect(&m_blink, &QTimer::timeout, this, &LcdDisplay::blinkTick);
}

void LcdDisplay::setSnapshot(LcdSnapshot snapshot) {
    if (snapshot == m_snapshot) return;
    // Only the row count and the first line's length set the widget's size, so a change of mere
    // content skips the layout work.
    const bool resized = snapshot.lines.size() != m_snapshot.lines.size() ||
                         (!snapshot.lines.empty() && !m_snapshot.lines.empty() &&
                          snapshot.lines.front().size() != m_snapshot.lines.front().size());
    m_snapshot = std::move(snapshot);
    m_text.clear();
    for (const std::string& line : m_snapshot.lines)
        m_text.push_back(QString::fromStdString(consoleText(line)));
    m_blinkOn = true;
    updateBlinkTimer();
    if (resized) updateGeometry();
    update();
}

int LcdDisplay::rows() const { return static_cast<int>(m_snapshot.lines.size()); }

int LcdDisplay::columns() const {
    return m_snapshot.lines.empty() ? 0 : static_cast<int>(m_snapshot.lines.front().size());
}

QString LcdDisplay::lineText(int row) const {
    if (row < 0 || row >= rows()) return {};
    return m_text[static_cast<size_t>(row)];
}

void LcdDisplay::blinkTick() {
    m_blinkOn = !m_blinkOn;
    update();
}

bool LcdDisplay::cursorVisible() const {
    switch (m_snapshot.cursor) {
        case CursorStyle::None:
            return false;
        case CursorStyle::Fixed:
            return true;
        case CursorStyle::Blinking:
            return m_blinkOn;
    }
    return false;
}

// Row 1, column 2 starts at x = 12 + 2 * 18 = 48 and y = 12 + 1 * 27 = 39.
QRect LcdDisplay::cellRect(int row, int column) const {
    return {kMargin + column * (kCellWidth + kGap), kMargin + row * (kCellHeight + kGap),
            kCellWidth, kCellHeight};
}

QSize LcdDisplay::sizeHint() const {
    // A 16x2 display is the smallest size offered, also before the first snapshot: 24 + 16 * 18 -
    // 3 = 309 by 24 + 2 * 27 - 3 = 75 pixels.
    const int cols = std::max(columns(), 16);
    const int lines = std::max(rows(), 2);
    return {2 * kMargin + cols * (kCellWidth + kGap) - kGap,
            2 * kMargin + lines * (kCellHeight + kGap) - kGap};
}

void LcdDisplay::updateBlinkTimer() {
    if (m_snapshot.cursor == CursorStyle::Blinking) {
        // Starting an active timer would restart its interval, and frequent snapshots could then
        // keep the cursor from blinking.
        if (!m_blink.isActive()) m_blink.start();
    } else {
        m_blink.stop();
    }
}

void LcdDisplay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBezel);
    p.fillRect(rect().adjusted(4, 4, -4, -4), kGlass);

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(kCellHeight - 4);
    font.setBold(true);
    p.setFont(font);
    for (int row = 0; row < rows(); ++row) {
        const QString& text = m_text[static_cast<size_t>(row)];
        for (int col = 0; col < columns(); ++col) {
            const QRect cell = cellRect(row, col);
            p.fillRect(cell, kCell);
            if (col < text.size() && text[col] != QLatin1Char(' ')) {
                p.setPen(kInk);
                p.drawText(cell, Qt::AlignCenter, QString(text[col]));
            }
        }
    }
    if (cursorVisible() && rows() > 0) {
        // A cursor outside the text is drawn in the nearest cell: column 16 of a 16-column line
        // shows in column 15.
        const int row = std::clamp(m_snapshot.cursorLine, 0, rows() - 1);
        const int col = std::clamp(m_snapshot.cursorColumn, 0, columns() - 1);
        const QRect cell = cellRect(row, col);
        if (m_snapshot.cursor == CursorStyle::Blinking) {
            p.fillRect(cell, kInk);
        } else {
            // bottom() is the last pixel row inside the cell, so this bar covers the cell's last
            // three rows.
            p.fillRect(QRect(cell.left(), cell.bottom() - 2, cell.width(), 3), kInk);
        }
    }
}

}  // namespace zu::emu
