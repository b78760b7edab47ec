#pragma once

#include <QDateTime>
#include <string>
#include <vector>

#include "core/RegConfig.h"

namespace zu::conf {

// The name of a terminal's file in a folder of many: its number and its MAC address
// ("terminal-7-025A55000007.zuconf"), so that a swapped terminal does not pass for the old one.
std::string fileNameFor(int terminal, const RegConfig& record);

// A path inside a folder, both UTF-8.
std::string pathIn(const std::string& folder, const std::string& name);

// Creates the folder (and its parents) when missing; throws UserError when it cannot.
void makeFolder(const std::string& folder);

// Creates a new folder for one write's backups inside parent, named by the date and time
// ("2026-12-17_181502", "-2" and up when that one is taken); returns its path. Throws
// UserError when it cannot.
std::string makeDatedFolder(const std::string& parent, const QDateTime& when);

// The .zuconf files of a folder, by name; throws UserError when it cannot be read.
std::vector<std::string> zuconfFilesIn(const std::string& folder);

}  // namespace zu::conf
