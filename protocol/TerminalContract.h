#pragma once

#include <array>
#include <cstdint>

// What a terminal and the programs that talk to it agree on beyond the frames: the codes
// the host sends to the terminal's peripherals, and the layout of the terminal's
// configuration record. The service tool's console and configuration tab and the
// emulator all take these numbers from here.
namespace zu::proto {

// ---- peripherals ----

// Actuation output (ZuAciona, ACTUATE): the characters '3' (switch on) and '0' (off).
inline constexpr int32_t kActuationOn = 51;
inline constexpr int32_t kActuationOff = 48;

// The byte that asks a scale on the serial interface for its weight (ENQ).
inline constexpr uint8_t kScaleQuery = 5;

// ---- configuration record ----

// A field of the configuration record: its first byte and how many bytes it takes.
// Positions count from the record's count byte (position 0), so the first data byte the
// terminal sends is position 1. Multi-byte numbers are stored low byte first; texts are
// zero-filled to their size.
struct RecordField {
    int position;
    int size;

    constexpr int end() const { return position + size; }  // one past the last byte
};

namespace record {

// A reply is complete from this many bytes on; a record never holds more than the maximum.
inline constexpr int kMinSize = 182;
inline constexpr int kMaxSize = 255;

inline constexpr RecordField kTipoTeclado{1, 1};
inline constexpr RecordField kTipoDisplay{2, 1};
inline constexpr RecordField kLeitor{3, 1};
inline constexpr RecordField kTipoRede{4, 1};
inline constexpr RecordField kTipoCursor{5, 1};
inline constexpr RecordField kCodBackspace{6, 1};
inline constexpr RecordField kCodDel{7, 1};
inline constexpr RecordField kTeclaFn{8, 1};
inline constexpr RecordField kTeclaF1{9, 1};
inline constexpr RecordField kTeclaF2{10, 1};
inline constexpr RecordField kTeclaF3{11, 1};
inline constexpr RecordField kTeclaF4{12, 1};
inline constexpr RecordField kCaixa{13, 1};
inline constexpr RecordField kVelSerial1{14, 1};
inline constexpr RecordField kVelSerial2{15, 1};
inline constexpr RecordField kReservado{16, 3};  // never shown or written by the tool
inline constexpr RecordField kStatusAck{19, 1};
inline constexpr RecordField kCriptografia{20, 1};
inline constexpr RecordField kModeloTerminal{21, 1};
inline constexpr RecordField kSenhaAdm{22, 2};  // 16-bit number
inline constexpr RecordField kPorta{24, 2};     // 16-bit number
inline constexpr RecordField kMAC{26, 6};
inline constexpr RecordField kIPTerminal{32, 4};
inline constexpr RecordField kIPServidor{36, 4};
inline constexpr RecordField kMascara{40, 4};
inline constexpr RecordField kGateway{44, 4};
inline constexpr RecordField kSSID{48, 32};
inline constexpr RecordField kChaveWEP64{80, 10};
inline constexpr RecordField kChaveWEP128{90, 26};
inline constexpr RecordField kChaveWPA{116, 64};
inline constexpr RecordField kContraste{180, 1};
inline constexpr RecordField kSleepMode{181, 1};
inline constexpr RecordField kFeixe{182, 1};
inline constexpr RecordField kLeitorPadrao{183, 1};  // only in replies of 183 bytes or more

// A record that carries every field, LeitorPadrao included.
inline constexpr int kFullSize = kLeitorPadrao.end() - 1;

// The two-code fields hold a key code: the first code, or 127 for any other choice.
inline constexpr uint8_t kCodBackspaceFirst = 8;
inline constexpr uint8_t kCodDelFirst = 27;
inline constexpr uint8_t kCodeSecond = 127;

// Every field in order of position.
inline constexpr std::array kFields{
    kTipoTeclado,    kTipoDisplay, kLeitor,     kTipoRede,    kTipoCursor,  kCodBackspace,
    kCodDel,         kTeclaFn,     kTeclaF1,    kTeclaF2,     kTeclaF3,     kTeclaF4,
    kCaixa,          kVelSerial1,  kVelSerial2, kReservado,   kStatusAck,   kCriptografia,
    kModeloTerminal, kSenhaAdm,    kPorta,      kMAC,         kIPTerminal,  kIPServidor,
    kMascara,        kGateway,     kSSID,       kChaveWEP64,  kChaveWEP128, kChaveWPA,
    kContraste,      kSleepMode,   kFeixe,      kLeitorPadrao};

// The fields follow each other from position 1 with no gap and no overlap.
constexpr bool fieldsTileTheRecord() {
    int next = 1;
    for (const RecordField& f : kFields) {
        if (f.position != next || f.size < 1) return false;
        next = f.end();
    }
    return next == kFullSize + 1;
}
static_assert(fieldsTileTheRecord());
// A complete reply may lack only LeitorPadrao.
static_assert(kMinSize == kFullSize - 1 && kFullSize <= kMaxSize);

}  // namespace record
}  // namespace zu::proto
