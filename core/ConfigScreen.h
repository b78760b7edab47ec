#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/ConfigFields.h"

namespace zu {

enum class ControlKind { GroupBox, Edit, MaskedEdit, RadioGroup, Label, Button };

// One control of the configuration screen. Fonts and colours follow from the kind.
struct ScreenControl {
    const char* name;  // objectName
    ControlKind kind;
    const char* parent;  // the group box it sits in; nullptr: the tab page
    QRect geometry;      // within the parent; a label sizes itself to its caption from the top-left
    QString caption;     // group box and radio group title, label text, button caption
    QStringList items;   // radio groups
    int columns = 0;     // radio groups
    std::optional<FieldBinding> field;  // edits and radio groups
};

// Every control of the tab "Programa de Configuração Remota" in creation order, which is the
// tab order: a group box comes before the controls inside it.
const std::vector<ScreenControl>& configScreen();

}  // namespace zu
