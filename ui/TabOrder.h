#pragma once

#include <QStringList>

class QWidget;

namespace zu::ui {

// Puts the controls of the named group boxes (children of scope) into one tab chain, group
// after group in the given order; inside a group, its controls keep the order they already
// have. Names that do not exist under scope are skipped.
void chainTabOrder(QWidget* scope, const QStringList& groupsInOrder);

}  // namespace zu::ui
