#include "app/core/QtMessageSink.h"

#include <QMessageBox>

namespace zu {
namespace {

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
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
