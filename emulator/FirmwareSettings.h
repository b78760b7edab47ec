#pragma once

#include "emulator/CliOptions.h"
#include "emulator/loader/FirmwareStore.h"
#include "emulator/loader/TftpWriteServer.h"

namespace zu::emu {

// The firmware-loading server's settings from the command line's --tftp- options; the image
// goes into `store`, which must outlive the server.
tftp::ServerSettings firmwareServerSettings(const FirmwareOptions& options,
                                            tftp::FirmwareStore& store);

}  // namespace zu::emu
