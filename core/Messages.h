#pragma once

#include <QString>

namespace zu {

// Where handlers' texts reach the user: the plain message box and the error box.
// Both are modal; timers keep ticking while one is open.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Plain box: the application's title, the text, no icon, one OK button.
    virtual void showMessage(const QString& text) = 0;
    // Error box: error icon; the text gets the full-stop rule (errorBoxText).
    virtual void showError(const QString& text) = 0;
};

// The error box adds a full stop to every text whose last character's code is above
// that of the full stop.
QString errorBoxText(const QString& text);

// The program file's name without folder and extension.
QString applicationTitle();

}  // namespace zu
