/*
 * Copies the command line's firmware options into the server's settings and wraps the store in a
 * callback, which moves each image it is given into keep().
 */
#include "emulator/FirmwareSettings.h"

#include <chrono>
#include <utility>

namespace zu::emu {

tftp::ServerSettings firmwareServerSettings(const FirmwareOptions& options,
                                            tftp::FirmwareStore& store) {
    tftp::ServerSettings settings;
    settings.blksize = options.blksize;
    settings.tsize = options.tsize;
    settings.windowsize = options.windowsize;
    settings.maxImageBytes = options.maxBytes;
    settings.answerDelay = std::chrono::milliseconds(options.answerDelayMs);
    settings.ackEveryOutOfOrder = options.ackEveryOutOfOrder;
    // Captures a reference, so copies of the settings share one store.
    settings.store = [&store](tftp::Bytes image) { return store.keep(std::move(image)); };
    return settings;
}

}  // namespace zu::emu
