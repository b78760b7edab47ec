#pragma once

#include <cstdint>
#include <string>

#include "emulator/Types.h"
#include "protocol/TerminalContract.h"

namespace zu::emu {

// The terminal's configuration record as it sends it: bytes 1..L of the record layout
// (protocol/TerminalContract.h, L = 182..255), position p at index p - 1.
namespace record {

// Positions (1-based) of the fields a test or tool changes by hand.
constexpr int kTipoTeclado = proto::record::kTipoTeclado.position;
constexpr int kTipoDisplay = proto::record::kTipoDisplay.position;
constexpr int kSsid = proto::record::kSSID.position;

// A size a terminal accepts for a written record.
bool validSize(size_t size);

// A plausible record for an emulated terminal: the starting record
// (protocol/StartingRecord.h) with the given keyboard and display, a wireless link to
// network "ZUEMU" without encryption, the server's port and (when the host is a dotted IPv4
// address) its address, a locally administered MAC address that carries the terminal
// number, IP Terminal 192.168.1.N and gateway 192.168.1.254. Keys and the administrator
// password number are left empty (zero): an emulator has no secret to hold.
std::string makeDefault(const TerminalOptions& options);

uint8_t byteAt(const std::string& record, int position);
Display displayOf(const std::string& record);
Keyboard keyboardOf(const std::string& record);

}  // namespace record
}  // namespace zu::emu
