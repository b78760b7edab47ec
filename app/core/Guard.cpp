#include "app/core/Guard.h"

#include <exception>

#include "app/core/UserError.h"

namespace zu {

void guarded(MessageSink& messages, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const UserError& e) {
        messages.showError(e.text());
    } catch (const std::exception& e) {
        messages.showError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        messages.showError(QStringLiteral("Unknown error"));
    }
}

}  // namespace zu
