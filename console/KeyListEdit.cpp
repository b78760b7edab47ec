#include "console/KeyListEdit.h"

#include <QKeyEvent>

namespace zu {

KeyListEdit::KeyListEdit(QWidget* parent) : QPlainTextEdit(parent) { setTabChangesFocus(true); }

void KeyListEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Taken here, so it goes no further up either.
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace zu
