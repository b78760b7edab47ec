#pragma once

#include <QStringList>

namespace zu {

// The visibility profile for the selected keyboard item (0..4) and network link item
// (0 wifi, 1 cabo, 2 zubox): 0..9 for the keyboard and link pairs, 10 for zubox whatever
// the keyboard. -1 when either group has no item selected: then nothing is hidden.
int chooseProfile(int keyboardItem, int linkItem);

// Object names of the controls a profile hides (none for -1).
QStringList hiddenControls(int profile);

}  // namespace zu
