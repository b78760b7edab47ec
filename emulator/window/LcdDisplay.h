#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

namespace zu::emu {

// The display cursor as the configuration record (position 5) asks for it.
enum class CursorStyle { None = 0, Fixed = 1, Blinking = 2 };
// A value past the last kind selects the last kind, like the record's other item fields.
CursorStyle cursorStyleFromByte(uint8_t value);

// What the display shows at one moment: its lines (single-byte characters), the cursor.
struct LcdSnapshot {
    std::vector<std::string> lines;
    int cursorLine = 0;
    int cursorColumn = 0;
    CursorStyle cursor = CursorStyle::None;

    bool operator==(const LcdSnapshot&) const = default;
};

// A character LCD drawn at its real size: one dark-green cell per character position on a
// greenish glass, the cursor as an underline (fixed) or a blinking block. It paints only
// from the snapshot it holds, so it can be tested without a terminal.
class LcdDisplay final : public QWidget {
public:
    explicit LcdDisplay(QWidget* parent = nullptr);

    void setSnapshot(LcdSnapshot snapshot);
    const LcdSnapshot& snapshot() const { return m_snapshot; }
    int rows() const;
    int columns() const;
    // The row as shown: Windows-1252 characters, control bytes as '.'.
    QString lineText(int row) const;

    // One blink half-period; the blink timer calls it, tests call it directly.
    void blinkTick();
    // Whether the cursor is drawn right now.
    bool cursorVisible() const;
    // Where the cell of a character position lies inside the widget.
    QRect cellRect(int row, int column) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kCellWidth = 15;
    static constexpr int kCellHeight = 24;
    static constexpr int kGap = 3;
    static constexpr int kMargin = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateBlinkTimer();

    LcdSnapshot m_snapshot;
    std::vector<QString> m_text;
    bool m_blinkOn = true;
    QTimer m_blink;
};

}  // namespace zu::emu
