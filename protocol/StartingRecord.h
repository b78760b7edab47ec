#pragma once

#include <string>

namespace zu::proto::record {

// A configuration record to start from when no terminal is at hand (zuconf's template) or
// none was configured (the emulator): every field of the layout (kFullSize bytes), the first
// keyboard and display, the reader on with its current configuration, a wireless link with
// no encryption and no network name, a fixed cursor, Backspace 8 and Del 27, the function
// keys 128 to 132, upper case, both serial ports at 9600, no ACK status, VT-100, the link's
// port 1001, mask 255.255.255.0, contrast 8, no sleep mode, a pulsed beam. The addresses
// (MAC, IP Terminal, IP Servidor, Gateway), the administrator password and the wireless keys
// are zero: they belong to one terminal and one network.
std::string startingRecord();

}  // namespace zu::proto::record
