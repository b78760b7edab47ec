#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "core/Messages.h"

namespace zu {

// Runs a handler and turns any failure escaping it into the error box, so no exception
// unwinds through Qt's event loop. The program then goes on.
void guarded(MessageSink& messages, const std::function<void()>& handler);

// What a wired handler does with a signal that comes while its own error box is open.
enum class WhileErrorShown {
    Run,   // it runs again (a click cannot reach a control behind a modal box)
    Skip,  // it is skipped: a timer keeps ticking inside the box's event loop, and its
           // failures must not pile up boxes (the key poll)
};

// A handler under the guard, as a slot.
class GuardedSlot {
public:
    GuardedSlot(MessageSink& messages, std::function<void()> handler,
                WhileErrorShown whileErrorShown);
    void operator()() const;

private:
    MessageSink* m_messages;
    std::function<void()> m_handler;
    WhileErrorShown m_whileErrorShown;
    std::shared_ptr<bool> m_errorShown;  // shared by the copies Qt makes of the slot
};

// The one way a control's or a timer's signal reaches its handler: under the guard, for as
// long as `context` lives. Signal arguments (a button's checked state) are not passed on.
template <class Sender, class Signal>
QMetaObject::Connection wire(Sender* sender, Signal signal, QObject* context, MessageSink& messages,
                             std::function<void()> handler,
                             WhileErrorShown whileErrorShown = WhileErrorShown::Run) {
    return QObject::connect(sender, signal, context,
                            GuardedSlot(messages, std::move(handler), whileErrorShown));
}

}  // namespace zu
