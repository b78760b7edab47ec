#pragma once

#include <cstdint>
#include <string>

#include "emulator/Types.h"

namespace zu::emu {

// The terminal's configuration record as it sends it: bytes 1..L of the record layout
// (L = 182..255), position p at index p - 1. Multi-byte numbers low byte first, texts
// zero-filled.
namespace record {

constexpr size_t kMinSize = 182;
constexpr size_t kMaxSize = 255;
constexpr size_t kDefaultSize = 183;

// Positions (1-based, as the record layout counts them).
constexpr int kTipoTeclado = 1;
constexpr int kTipoDisplay = 2;
constexpr int kTipoRede = 4;
constexpr int kPortaLow = 24;
constexpr int kMac = 26;
constexpr int kIPTerminal = 32;
constexpr int kIPServidor = 36;
constexpr int kSsid = 48;
constexpr int kSsidWidth = 32;

bool validSize(size_t size);

// A plausible record for an emulated terminal: the given keyboard and display, a
// wireless link to network "ZUEMU" without encryption, the server's port and (when the
// host is a dotted IPv4 address) its address, a locally administered MAC address that
// carries the terminal number. Keys and the administrator password number are left
// empty (zero): an emulator has no secret to hold.
std::string makeDefault(const TerminalOptions& options);

uint8_t byteAt(const std::string& record, int position);
Display displayOf(const std::string& record);
Keyboard keyboardOf(const std::string& record);

}  // namespace record
}  // namespace zu::emu
