#pragma once

#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>

#include "core/Messages.h"
#include "tests/support/FakeLink.h"
#include "tests/support/RecordingMessageSink.h"

namespace zu::test {

// Every recorded link call in its readable form, e.g. ZuSerial(3, "\xd", 1).
inline QStringList callStrings(const FakeLink& link) {
    QStringList out;
    for (const auto& call : link.calls()) out << QString::fromStdString(call.str());
    return out;
}

// Every box shown, "M:" for a plain message, "E:" for an error box.
inline QStringList boxStrings(const RecordingMessageSink& messages) {
    QStringList out;
    for (const auto& box : messages.boxes) out << (box.error ? "E:" : "M:") + box.text;
    return out;
}

// The lines of a memo, one per text block (an empty memo has none).
inline QStringList memoLines(const QPlainTextEdit* memo) {
    QStringList out;
    if (memo->document()->isEmpty()) return out;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) out << b.text();
    return out;
}

}  // namespace zu::test
