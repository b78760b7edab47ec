#pragma once

#include <QPointer>
#include <QWidget>

#include "core/Messages.h"

class QMessageBox;

namespace zu {

// The production boxes: modal QMessageBox, the application's title as caption, centred on
// the screen, one plain "OK" button. The box runs its own event loop, so the window's
// timers keep ticking while it is open.
class QtMessageSink final : public MessageSink {
public:
    explicit QtMessageSink(QWidget* parentWindow = nullptr) : m_parent(parentWindow) {}
    // The window the boxes stay in front of; they are centred on the screen it is on.
    void setParentWindow(QWidget* window) { m_parent = window; }

    void showMessage(const QString& text) override;
    void showError(const QString& text) override;

private:
    QPointer<QWidget> m_parent;
};

}  // namespace zu
