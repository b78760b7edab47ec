#include "app/core/QtMessageSink.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

namespace zu {
namespace {

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    // With a parent the box is centred on the parent's window, not on the screen.
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, parent);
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
