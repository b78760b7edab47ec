#include "app/QtMessageSink.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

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
