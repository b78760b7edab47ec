#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace zu::test {

// The control of that object name under root (found with findChild), the way a person finds it
// on the screen. A missing control ends the test program with its name: the test fails rather
// than passing over the control, and every test after it would only report the same.
template <class W = QWidget>
W* child(const QObject& root, const char* name) {
    W* control = root.findChild<W*>(QString::fromLatin1(name));
    if (!control) qFatal("no control named %s", name);
    return control;
}

}  // namespace zu::test
