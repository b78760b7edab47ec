#pragma once

#include <QString>
#include <system_error>

namespace zu::conf {

// Why a file operation failed, in Portuguese: the usual errno values by name; the system's own
// text only for the rare ones without a Portuguese sentence here.
QString systemErrorText(int errnoValue);
QString systemErrorText(const std::error_code& error);

}  // namespace zu::conf
