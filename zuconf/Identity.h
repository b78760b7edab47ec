#pragma once

#include <QStringList>

#include "core/RegConfig.h"

namespace zu::conf {

// The fields of the record that belong to one device and are kept when one configuration is
// copied to many terminals: the terminal's IP address, its MAC address, and the keyboard and
// display it has. Their names as the screen shows them.
QStringList identityFieldNames();

// The identity fields that must not be shared by two terminals of one network: IP Terminal and
// MAC. Writing a file to a terminal whose addresses differ from the file's takes an option.
QStringList addressFieldNames();

// The record a terminal gets with --keep-identity: the target's own record (its length, its
// identity fields, the bytes the screen does not show) with every other field of the screen
// taken from the source, as if typed on the screen after reading the target.
RegConfig keepIdentity(const RegConfig& source, const RegConfig& target);

// The record with the target's own administrator password and wireless keys, for a template.
RegConfig keepSecrets(const RegConfig& record, const RegConfig& target);

}  // namespace zu::conf
