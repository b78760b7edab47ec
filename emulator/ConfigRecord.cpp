#include "emulator/ConfigRecord.h"

#include <array>
#include <cstdio>

namespace zu::emu::record {

namespace {

void put(std::string& r, int position, uint8_t value) {
    r[position - 1] = static_cast<char>(value);
}

// Four octets of a dotted IPv4 text; false for anything else (a host name).
bool parseIPv4(const std::string& text, std::array<uint8_t, 4>& octets) {
    unsigned a, b, c, d;
    char tail;
    if (std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &tail) != 4) return false;
    if (a > 255 || b > 255 || c > 255 || d > 255) return false;
    octets = {uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)};
    return true;
}

}  // namespace

bool validSize(size_t size) {
    return size >= kMinSize && size <= kMaxSize;
}

std::string makeDefault(const TerminalOptions& options) {
    std::string r(kDefaultSize, '\0');
    const auto number = static_cast<uint8_t>(options.number);
    put(r, kTipoTeclado, static_cast<uint8_t>(options.keyboard));
    put(r, kTipoDisplay, static_cast<uint8_t>(options.display));
    put(r, 3, 0);    // Leitor: on
    put(r, kTipoRede, 0);  // wifi
    put(r, 5, 1);    // TipoCursor: fixed
    put(r, 6, 8);    // CodBackspace
    put(r, 7, 27);   // CodDel
    for (int i = 0; i < 5; ++i) put(r, 8 + i, static_cast<uint8_t>(128 + i));  // Fn, F1..F4
    put(r, 13, 1);   // Caixa: upper case
    put(r, 14, 3);   // VelSerial1: 9600
    put(r, 15, 3);   // VelSerial2: 9600
    put(r, 19, 0);   // StatusAck: off
    put(r, 20, 0);   // Criptografia: none (no key is configured)
    put(r, 21, 0);   // ModeloTerminal: VT-100
    put(r, kPortaLow, static_cast<uint8_t>(options.port & 0xFF));
    put(r, kPortaLow + 1, static_cast<uint8_t>(options.port >> 8));
    const std::array<uint8_t, 6> mac{0x02, 0x5A, 0x55, 0x00, 0x00, number};
    for (int i = 0; i < 6; ++i) put(r, kMac + i, mac[i]);
    const std::array<uint8_t, 4> terminalIp{192, 168, 1, number};
    std::array<uint8_t, 4> serverIp{192, 168, 1, 1};
    parseIPv4(options.host, serverIp);
    const std::array<uint8_t, 4> mask{255, 255, 255, 0};
    const std::array<uint8_t, 4> gateway{192, 168, 1, 254};
    for (int i = 0; i < 4; ++i) {
        put(r, kIPTerminal + i, terminalIp[i]);
        put(r, kIPServidor + i, serverIp[i]);
        put(r, 40 + i, mask[i]);
        put(r, 44 + i, gateway[i]);
    }
    const std::string ssid = "ZUEMU";
    for (size_t i = 0; i < ssid.size(); ++i) put(r, kSsid + static_cast<int>(i), ssid[i]);
    put(r, 180, 8);  // Contraste
    put(r, 181, 0);  // SleepMode: off
    put(r, 182, 0);  // Feixe: pulsed
    put(r, 183, 0);  // LeitorPadrao: current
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
