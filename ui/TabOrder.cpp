#include "ui/TabOrder.h"

#include <QWidget>
#include <stdexcept>

namespace zu::ui {
namespace {

// The focusable controls under group, in the order of the window's current tab chain.
QList<QWidget*> focusChainOf(QWidget* group) {
    QList<QWidget*> out;
    QWidget* start = group->window();
    QWidget* w = start->nextInFocusChain();
    while (w && w != start) {
        if (group->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus)) out << w;
        w = w->nextInFocusChain();
    }
    return out;
}

}  // namespace

void chainTabOrder(QWidget* scope, const QStringList& groupsInOrder) {
    QList<QWidget*> groups;
    for (const QString& name : groupsInOrder) {
        auto* group = scope->findChild<QWidget*>(name);
        if (!group) throw std::logic_error("chainTabOrder: no control " + name.toStdString());
        groups << group;
    }
    QList<QWidget*> chain;
    for (QWidget* group : groups) chain << focusChainOf(group);
    for (qsizetype i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace zu::ui
