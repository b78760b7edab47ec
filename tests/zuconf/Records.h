#pragma once

#include <string>

#include "core/RegConfig.h"

namespace zu::conf::test {

// A full record of 255 bytes: 20 keys, a 40x2 display, WPA with a key, a password number,
// reserved bytes and a tail after the last field that nothing shows.
inline std::string sampleRecord(int terminal = 7) {
    std::string r(255, '\0');
    auto set = [&](int pos, int v) { r[size_t(pos - 1)] = char(uint8_t(v)); };
    set(1, 1);
    set(2, 1);
    set(5, 1);
    set(6, 8);
    set(7, 27);
    for (int i = 0; i < 5; ++i) set(8 + i, 0x80 + i);
    set(14, 3);
    set(15, 8);
    set(16, 0xA1);
    set(17, 0xA2);
    set(18, 0xA3);
    set(20, 3);
    set(22, 0x39);  // password 12345
    set(23, 0x30);
    set(24, 233);  // port 1001
    set(25, 3);
    const int mac[] = {0x02, 0x5A, 0x55, 0, 0, terminal};
    for (int i = 0; i < 6; ++i) set(26 + i, mac[i]);
    const int ips[] = {192, 168, 0, terminal, 192, 168, 0, 1, 255, 255, 255, 0, 192, 168, 0, 254};
    for (int i = 0; i < 16; ++i) set(32 + i, ips[i]);
    r.replace(47, 11, "Oficina \"A\"");
    r[50] = char(0xE7);  // 'ç' in Windows-1252
    r.replace(115, 9, "wpa-key!9");
    set(180, 40);
    set(183, 1);
    for (int p = 184; p <= 255; ++p) set(p, p);
    return r;
}

inline RegConfig recordOf(const std::string& bytes) {
    RegConfig r;
    r.append(bytes);
    return r;
}

}  // namespace zu::conf::test
