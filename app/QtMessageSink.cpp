#include "app/QtMessageSink.h"

#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace zu {
namespace {

// A box centred on the screen its parent's window is on (the whole screen, not the part
// left by panels), once the box's size is final. QDialog centres a box on its parent window,
// and does so before the box has laid itself out; where the window has no frame (no window
// manager) it also guesses one, so its own placement lands tens of pixels off.
class CentredMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        const QWidget* parent = parentWidget();
        const QScreen* screen = parent ? parent->window()->screen() : this->screen();
        if (!screen) return;
        const QRect area = screen->geometry();
        const QSize frame = frameGeometry().size();
        // A window's position is that of its frame.
        move(area.x() + (area.width() - frame.width()) / 2,
             area.y() + (area.height() - frame.height()) / 2);
    }
};

// The widest a box's text may be before QMessageBox stops growing the box for it (its own
// limit: the screen's width less 480, at most 1000; the whole width on a small screen).
int widestText(const QScreen* screen) {
    const int width = screen ? screen->availableGeometry().width() : 1024;
    return width <= 1024 ? width : std::min(width - 480, 1000);
}

// A word wider than the box can grow (400 digits typed where a number goes) would be cut:
// the box's label wraps only between words. Zero-width spaces between its characters let it
// wrap anywhere; the other words, and every text without such a word, stay as they are.
QString breakLongWords(const QString& text, const QFontMetrics& metrics, int limit) {
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        const bool space = text[start].isSpace();
        while (end < text.size() && text[end].isSpace() == space) ++end;
        const QString run = text.mid(start, end - start);
        if (space || metrics.horizontalAdvance(run) <= limit) {
            out += run;
        } else {
            for (qsizetype i = 0; i < run.size(); ++i) {
                if (i > 0 && !run[i].isLowSurrogate()) out += QChar(0x200B);
                out += run[i];
            }
        }
        start = end;
    }
    return out;
}

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    CentredMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    if (const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        const QScreen* screen = parent ? parent->window()->screen() : box.screen();
        // The icon and the margins take some of the box's width from the text.
        constexpr int kRoomBesideText = 100;
        box.setText(
            breakLongWords(text, label->fontMetrics(), widestText(screen) - kRoomBesideText));
    }
    // Desktop themes put a check mark on a dialog's OK: the button says "OK" only.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.exec();
}

}  // namespace

void QtMessageSink::showMessage(const QString& text) {
    showBox(m_parent, QMessageBox::NoIcon, text);
}

void QtMessageSink::showError(const QString& text) {
    showBox(m_parent, QMessageBox::Critical, errorBoxText(text));
}

}  // namespace zu
