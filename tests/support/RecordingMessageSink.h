#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/Messages.h"

namespace zu {

// Records every box for tests; can run a callback while a box is "open".
class RecordingMessageSink final : public MessageSink {
public:
    struct Box {
        bool error;
        QString text;  // as shown (error texts after the full-stop rule)
    };
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;

    std::vector<Box> boxes;
    std::function<void(const Box&)> whileOpen;

    QStringList messages() const;
    QStringList errors() const;
};

}  // namespace zu
