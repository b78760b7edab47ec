#include "emulator/ConfigRecord.h"

#include <array>

#include "protocol/Ipv4Text.h"
#include "protocol/StartingRecord.h"

namespace zu::emu::record {

namespace {

namespace field = proto::record;

// Byte `index` of a field; multi-byte numbers are stored low byte first.
void put(std::string& r, proto::RecordField f, uint8_t value, int index = 0) {
    r[static_cast<size_t>(f.position + index - 1)] = static_cast<char>(value);
}

}  // namespace

bool validSize(size_t size) {
    return size >= size_t{field::kMinSize} && size <= size_t{field::kMaxSize};
}

std::string makeDefault(const TerminalOptions& options) {
    std::string r = proto::record::startingRecord();
    const auto number = static_cast<uint8_t>(options.number);
    put(r, field::kTipoTeclado, static_cast<uint8_t>(options.keyboard));
    put(r, field::kTipoDisplay, static_cast<uint8_t>(options.display));
    put(r, field::kPorta, static_cast<uint8_t>(options.port & 0xFF), 0);
    put(r, field::kPorta, static_cast<uint8_t>(options.port >> 8), 1);
    const std::array<uint8_t, 6> mac{0x02, 0x5A, 0x55, 0x00, 0x00, number};
    for (int i = 0; i < 6; ++i) put(r, field::kMAC, mac[i], i);
    const std::array<uint8_t, 4> terminalIp{192, 168, 1, number};
    const std::array<uint8_t, 4> serverIp =
        proto::ipv4Octets(options.host).value_or(std::array<uint8_t, 4>{192, 168, 1, 1});
    const std::array<uint8_t, 4> gateway{192, 168, 1, 254};
    for (int i = 0; i < 4; ++i) {
        put(r, field::kIPTerminal, terminalIp[i], i);
        put(r, field::kIPServidor, serverIp[i], i);
        put(r, field::kGateway, gateway[i], i);
    }
    const std::string ssid = "ZUEMU";
    for (size_t i = 0; i < ssid.size(); ++i)
        put(r, field::kSSID, static_cast<uint8_t>(ssid[i]), static_cast<int>(i));
    return r;
}

uint8_t byteAt(const std::string& record, int position) {
    if (position < 1 || static_cast<size_t>(position) > record.size()) return 0;
    return static_cast<uint8_t>(record[position - 1]);
}

Display displayOf(const std::string& record) {
    return displayFromByte(byteAt(record, kTipoDisplay));
}

Keyboard keyboardOf(const std::string& record) {
    return keyboardFromByte(byteAt(record, kTipoTeclado));
}

}  // namespace zu::emu::record
