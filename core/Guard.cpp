/*
 * Turns exceptions from handlers into error boxes. A GuardedSlot runs its handler through a sink
 * that raises a flag while the box is open; a Skip slot tests that flag first, so a signal
 * delivered by the box's own event loop returns at once.
 */
#include "core/Guard.h"

#include <exception>

#include "core/UserError.h"

namespace zu {

void guarded(MessageSink& messages, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const UserError& e) {
        // Must come before the std::exception branch, its base class, to show the original
        // QString.
        messages.showError(e.text());
    } catch (const std::exception& e) {
        messages.showError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        messages.showError(QStringLiteral("Unknown error"));
    }
}

GuardedSlot::GuardedSlot(MessageSink& messages, std::function<void()> handler,
                         WhileErrorShown whileErrorShown)
    : m_messages(&messages),
      m_handler(std::move(handler)),
      m_whileErrorShown(whileErrorShown),
      m_errorShown(std::make_shared<bool>(false)) {}

namespace {

// Marks the error box of one slot as open while it is shown.
class ErrorShownSink final : public MessageSink {
public:
    ErrorShownSink(MessageSink& inner, bool& shown) : m_inner(inner), m_shown(shown) {}
    void showMessage(const QString& text) override { m_inner.showMessage(text); }
    void showError(const QString& text) override {
        m_shown = true;
        // The destructor lowers the flag even if showError throws; otherwise a Skip slot would
        // stay silent for good.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{m_shown};
        m_inner.showError(text);
    }

private:
    MessageSink& m_inner;
    bool& m_shown;
};

}  // namespace

void GuardedSlot::operator()() const {
    if (m_whileErrorShown == WhileErrorShown::Skip && *m_errorShown) return;
    ErrorShownSink sink(*m_messages, *m_errorShown);
    guarded(sink, m_handler);
}

}  // namespace zu
