#pragma once

#include <memory>

#include "link/Link.h"

namespace zu {

// The link the program uses: the zucomm library.
std::unique_ptr<Link> makeProductionLink();

}  // namespace zu
