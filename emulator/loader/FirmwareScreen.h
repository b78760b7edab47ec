#pragma once

// What a terminal in firmware-loading mode shows on its character display.
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/loader/TftpWriteServer.h"

namespace zu::emu::tftp {

// The CRC-32 (the one of zlib, gzip and PNG) as 8 upper-case hex digits, e.g. "CBF43926".
std::string crcText(uint32_t crc);

// The display's lines, cut or padded to its size: waiting, progress, then size and CRC-32.
std::vector<std::string> firmwareScreen(const TransferStatus& status, int rows, int columns);

// One line for a log: "firmware received: 1048576 bytes, CRC-32 1A2B3C4D", or the failure.
std::string firmwareSummary(const TransferStatus& status);

}  // namespace zu::emu::tftp
