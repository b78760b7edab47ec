#pragma once

#include <cstddef>
#include <cstdint>

#include "zucomm/Settings.h"
#include "zucomm/SlotTable.h"
#include "zucomm/WaitingRoom.h"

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
    WaitingRoom room;  // connections without a slot: before their hello, or closing
    uint64_t nextOwner = 1;
};

}  // namespace zu::comm
