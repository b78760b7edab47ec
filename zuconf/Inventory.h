#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "core/RegConfig.h"
#include "zuconf/TerminalSession.h"

namespace zu::conf {

// One connected terminal as a spreadsheet or a script wants it: where it is and, from its
// record, what it is. The record's values are empty (length -1) when it did not answer.
struct InventoryLine {
    int terminal = 0;
    int slot = 0;
    QString address;
    QString display;   // "16x2", "40x2", "20x4", as the screen names them
    QString keyboard;  // "16 teclas"...
    QString ssid;
    QString network;  // "wifi", "cabo", "zubox"
    int length = -1;
};

InventoryLine inventoryLine(const ConnectedTerminal& terminal,
                            const std::optional<RegConfig>& record);

// A header line and a line a terminal, comma-separated, fields with a comma or a quote in
// double quotes; control characters escaped as \xNN.
std::string inventoryCsv(const std::vector<InventoryLine>& lines);

// A table to read: a header and a line a terminal, columns aligned, control characters
// escaped, "-" for what a terminal that did not answer could not tell.
std::string inventoryTable(const std::vector<InventoryLine>& lines);

// An array of objects, one a terminal; a missing value is null.
std::string inventoryJson(const std::vector<InventoryLine>& lines);

}  // namespace zu::conf
