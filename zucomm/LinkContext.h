#pragma once

#include <cstddef>
#include <cstdint>

#include "zucomm/Settings.h"
#include "zucomm/SlotTable.h"

namespace asio {
class io_context;
}

namespace zu::comm {

// What every connection of one open link shares. Touched on the I/O thread only, except the
// slot table, which locks itself.
struct LinkContext {
    asio::io_context& io;
    SlotTable& table;
    Settings settings;
    std::size_t connectionsWithoutSlot = 0;  // accepted, no slot yet
    uint64_t nextOwner = 1;
};

}  // namespace zu::comm
