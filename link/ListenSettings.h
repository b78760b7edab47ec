#pragma once
// Where the link listens, read by the link's own reader (zucomm/Settings.h): a program that
// tells why the link did not open judges ZUCOMM_PORT and ZUCOMM_BIND exactly as the link does.

#include "zucomm/Settings.h"

namespace zu {

using comm::ListenSettings;

inline ListenSettings linkListenSettings() { return comm::listenSettingsFromEnvironment(); }

}  // namespace zu
