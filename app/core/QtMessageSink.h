#pragma once

#include "app/core/Messages.h"

class QWidget;

namespace zu {

// The production boxes: modal QMessageBox, the application's title as caption.
// The box runs its own event loop, so the window's timers keep ticking while it is open.
class QtMessageSink final : public MessageSink {
public:
    explicit QtMessageSink(QWidget* parent = nullptr) : m_parent(parent) {}
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;

private:
    QWidget* m_parent;
};

}  // namespace zu
