#pragma once

#include <QString>
#include <vector>

#include "core/ConfigScreen.h"
#include "core/RegConfig.h"

namespace zu::conf {

// One line of a configuration as the configuration screen shows it: a radio group, or a
// group box with the edits inside it (the four numbers of an address, the six of the MAC).
struct ShownField {
    QString name;                                // the caption, without blanks at either end
    std::vector<const ScreenControl*> controls;  // the edits or the radio group, in screen order
    QString separator;                           // between the values of several edits
    bool secret = false;                         // shown masked on the screen
};

// Every field of the screen, in the screen's order.
const std::vector<ShownField>& shownFields();
const ShownField* findShownField(const QString& name);

// The field's value as the screen shows it after a load: radio items by their captions,
// numbers as the edits show them, texts as typed (without quotes).
QString shownValue(const ShownField& field, const RegConfig& record);

// Reads a value written the way shownValue shows it and stores it the way the screen's save
// does. Checks every part first (an item among the captions, a number within its field, a
// text that fits and that Windows-1252 holds): a value that does not pass throws UserError
// and leaves the record as it was.
void storeValue(const ShownField& field, const QString& value, RegConfig& record);

// The field of the screen that shows this position of the record; nullptr for the positions
// no field shows (the reserved bytes, everything after the last field of a longer record).
const ShownField* fieldAt(int position);

}  // namespace zu::conf
