#include "tests/support/RecordingMessageSink.h"

namespace zu {

void RecordingMessageSink::showMessage(const QString& text) {
    boxes.push_back({false, text});
    // A copy: the callback may open another box, which moves the vector.
    if (whileOpen) whileOpen(Box(boxes.back()));
}

void RecordingMessageSink::showError(const QString& text) {
    boxes.push_back({true, errorBoxText(text)});
    if (whileOpen) whileOpen(Box(boxes.back()));
}

QStringList RecordingMessageSink::messages() const {
    QStringList out;
    for (const auto& b : boxes)
        if (!b.error) out << b.text;
    return out;
}

QStringList RecordingMessageSink::errors() const {
    QStringList out;
    for (const auto& b : boxes)
        if (b.error) out << b.text;
    return out;
}

}  // namespace zu
