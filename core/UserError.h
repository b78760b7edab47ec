#pragma once

#include <QString>
#include <stdexcept>

namespace zu {

// A failure that stops a handler and is shown in the error box with its text
// (a failed integer conversion, a file error).
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

}  // namespace zu
