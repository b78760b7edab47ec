#include "app/core/QtMessageSink.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace zu {
namespace {

// A box centred on its parent's window once its size is final. QDialog places a box before
// the box has laid itself out, and where the window has no frame (no window manager) it
// guesses one, so its own placement lands tens of pixels off.
class CentredMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        QWidget* parent = parentWidget();
        if (!parent) return;
        const QRect frame = frameGeometry();
        QPoint topLeft = parent->window()->frameGeometry().center() -
                         QPoint(frame.width() / 2, frame.height() / 2);
        // Wholly on the screen, as QDialog keeps it.
        if (const QScreen* screen = parent->screen()) {
            const QRect area = screen->availableGeometry();
            topLeft.setX(std::clamp(topLeft.x(), area.left(),
                                    std::max(area.left(), area.right() + 1 - frame.width())));
            topLeft.setY(std::clamp(topLeft.y(), area.top(),
                                    std::max(area.top(), area.bottom() + 1 - frame.height())));
        }
        move(topLeft);
    }
};

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    CentredMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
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
