#pragma once

#include <QStringList>

class QWidget;

namespace zu::ui {

// Puts the controls of the named group boxes (children of scope) into one tab chain, group
// after group in the given order; inside a group, its controls keep the order they already
// have. A name with no control under scope is a mistake in the code: it throws
// std::logic_error before any order changes.
void chainTabOrder(QWidget* scope, const QStringList& groupsInOrder);

}  // namespace zu::ui
