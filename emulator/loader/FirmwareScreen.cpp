#include "emulator/loader/FirmwareScreen.h"

#include <cstdio>

namespace zu::emu::tftp {

std::string crcText(uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", crc);
    return text;
}

std::vector<std::string> firmwareScreen(const TransferStatus& status, int rows, int columns) {
    using Phase = TransferStatus::Phase;
    std::vector<std::string> lines;
    const std::string bytes = std::to_string(status.received) + " BYTES";
    switch (status.phase) {
        case Phase::Waiting:
            lines = {"CARGA FIRMWARE", "AGUARDANDO TFTP"};
            break;
        case Phase::Receiving: {
            std::string first = "RECEBENDO";
            if (status.announced && *status.announced > 0)
                first += " " + std::to_string(status.received * 100 / *status.announced) + "%";
            lines = {first, bytes};
            break;
        }
        case Phase::Done:
            lines = {"OK " + bytes, "CRC32 " + crcText(status.crc32)};
            break;
        case Phase::Failed:
            lines = {"FALHA NA CARGA", status.error};
            break;
    }
    if (status.phase != Phase::Waiting) {
        lines.push_back("BLOCO " + std::to_string(status.blockSize) + " JANELA " +
                        std::to_string(status.window));
        lines.push_back("CARGA " + std::to_string(status.transfers));
    }
    lines.resize(static_cast<size_t>(rows));
    for (auto& line : lines) line.resize(static_cast<size_t>(columns), ' ');
    return lines;
}

std::string firmwareSummary(const TransferStatus& status) {
    switch (status.phase) {
        case TransferStatus::Phase::Done:
            return "firmware received: " + std::to_string(status.received) + " bytes, CRC-32 " +
                   crcText(status.crc32);
        case TransferStatus::Phase::Failed:
            return "firmware upload failed: " + status.error;
        default:
            return "firmware upload running: " + std::to_string(status.received) + " bytes";
    }
}

}  // namespace zu::emu::tftp
