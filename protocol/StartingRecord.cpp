#include "protocol/StartingRecord.h"

#include <cstdint>

#include "protocol/TerminalContract.h"

namespace zu::proto::record {

namespace {

// Byte `index` of a field; multi-byte numbers are stored low byte first.
void put(std::string& r, RecordField f, uint8_t value, int index = 0) {
    r[static_cast<size_t>(f.position + index - 1)] = static_cast<char>(value);
}

// The port a terminal calls when nobody changed it: the link's default.
constexpr int kDefaultPort = 1001;

}  // namespace

std::string startingRecord() {
    std::string r(size_t{kFullSize}, '\0');
    put(r, kTipoTeclado, 0);
    put(r, kTipoDisplay, 0);
    put(r, kLeitor, 0);      // on
    put(r, kTipoRede, 0);    // wifi
    put(r, kTipoCursor, 1);  // fixed
    put(r, kCodBackspace, kCodBackspaceFirst);
    put(r, kCodDel, kCodDelFirst);
    const RecordField keys[] = {kTeclaFn, kTeclaF1, kTeclaF2, kTeclaF3, kTeclaF4};
    for (int i = 0; i < 5; ++i) put(r, keys[i], static_cast<uint8_t>(128 + i));
    put(r, kCaixa, 1);           // upper case
    put(r, kVelSerial1, 3);      // 9600
    put(r, kVelSerial2, 3);      // 9600
    put(r, kStatusAck, 0);       // off
    put(r, kCriptografia, 0);    // none
    put(r, kModeloTerminal, 0);  // VT-100
    put(r, kPorta, static_cast<uint8_t>(kDefaultPort & 0xFF), 0);
    put(r, kPorta, static_cast<uint8_t>(kDefaultPort >> 8), 1);
    for (int i = 0; i < 3; ++i) put(r, kMascara, 255, i);
    put(r, kContraste, 8);
    put(r, kSleepMode, 0);     // off
    put(r, kFeixe, 0);         // pulsed
    put(r, kLeitorPadrao, 0);  // current
    return r;
}

}  // namespace zu::proto::record
