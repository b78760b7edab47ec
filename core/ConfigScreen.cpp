#include "core/ConfigScreen.h"

#include <stdexcept>
#include <string>

#include "protocol/TerminalContract.h"

namespace zu {
namespace {

using K = ControlKind;
using proto::RecordField;
namespace rec = proto::record;

// ---- the record field of a control ----

// `size` bytes from byte `index` of a record field; they must lie inside the field.
FieldBinding bind(FieldKind kind, RecordField f, int index, int size, uint8_t firstCode = 0) {
    if (index < 0 || index + size > f.size)
        throw std::logic_error("configuration screen: bytes outside the field at position " +
                               std::to_string(f.position));
    return {kind, f.position + index, size, firstCode};
}

FieldBinding item(RecordField f) { return bind(FieldKind::Item, f, 0, 1); }
FieldBinding twoCode(RecordField f, uint8_t firstCode) {
    return bind(FieldKind::TwoCode, f, 0, 1, firstCode);
}
FieldBinding decimalByte(RecordField f, int index = 0) {
    return bind(FieldKind::DecimalByte, f, index, 1);
}
FieldBinding hexByte(RecordField f, int index) { return bind(FieldKind::HexByte, f, index, 1); }
FieldBinding word16(RecordField f) { return bind(FieldKind::Word16, f, 0, 2); }
FieldBinding text(RecordField f) { return bind(FieldKind::Text, f, 0, f.size); }

// ---- rows ----

ScreenControl box(const char* name, const char* title, QRect at) {
    return {name, K::GroupBox, nullptr, at, QString::fromUtf8(title), {}, 0, std::nullopt};
}
ScreenControl button(const char* name, const char* parent, const char* caption, QRect at) {
    return {name, K::Button, parent, at, QString::fromUtf8(caption), {}, 0, std::nullopt};
}
ScreenControl label(const char* name, const char* parent, const char* caption, int x, int y) {
    return {name, K::Label, parent, {x, y, 0, 0}, QString::fromUtf8(caption), {}, 0, std::nullopt};
}
ScreenControl edit(const char* name, const char* parent, QRect at, FieldBinding field) {
    return {name, K::Edit, parent, at, {}, {}, 0, field};
}
ScreenControl masked(const char* name, const char* parent, QRect at, FieldBinding field) {
    return {name, K::MaskedEdit, parent, at, {}, {}, 0, field};
}
ScreenControl radio(const char* name, const char* title, const QStringList& items, int columns,
                    QRect at, FieldBinding field) {
    return {name, K::RadioGroup, nullptr, at, QString::fromUtf8(title), items, columns, field};
}

}  // namespace

const std::vector<ScreenControl>& configScreen() {
    static const QStringList speeds = {"1200",  "2400",  "4800",  "9600",  "14400",
                                       "19200", "38400", "57600", "115200"};
    // clang-format off
    static const std::vector<ScreenControl> screen{
        box("GroupBox2", "Status e Requisição", {2, 8, 798, 65}),
        button("Button3", "GroupBox2", "Salvar Nova Configuração", {436, 21, 350, 33}),
        button("Button2", "GroupBox2", "Pedir Configuração Atual", {11, 21, 350, 33}),

        box("GroupBox4", "Porta", {351, 342, 73, 43}),
        edit("Edit6", "GroupBox4", {8, 16, 57, 21}, word16(rec::kPorta)),
        box("GroupBox14", "Senha Adm.", {539, 88, 81, 43}),
        masked("Edit33", "GroupBox14", {11, 15, 59, 21}, word16(rec::kSenhaAdm)),
        box("GroupBox15", "Contraste", {630, 88, 73, 43}),
        edit("Edit34", "GroupBox15", {14, 14, 41, 21}, decimalByte(rec::kContraste)),

        radio("RadioGroup1", "Tipo  De Teclado",
              {"16 teclas", "20 teclas", "numerico", "Querty", "PS2"}, 5, {1, 88, 321, 42},
              item(rec::kTipoTeclado)),
        radio("RadioGroup2", "Tipo De Display", {"16x2", "40x2", "20x4"}, 3, {330, 88, 201, 42},
              item(rec::kTipoDisplay)),
        radio("RadioGroup4", "WiFi/Cabo/zubox?", {"wifi", "cabo", "zubox"}, 3,
              {602, 258, 197, 39}, item(rec::kTipoRede)),
        radio("RadioGroup5", "Tipo De Cursor", {"Nenhum", "Fixo", "Piscando"}, 3,
              {2, 131, 201, 42}, item(rec::kTipoCursor)),
        radio("RadioGroup6", "Codigo Backspace", {"8", "127"}, 2, {205, 131, 129, 43},
              twoCode(rec::kCodBackspace, rec::kCodBackspaceFirst)),
        radio("RadioGroup7", "Codigo Del", {"27", "127"}, 2, {336, 131, 125, 43},
              twoCode(rec::kCodDel, rec::kCodDelFirst)),

        box("GroupBox3", "Teclas de função", {463, 131, 334, 43}),
        label("LabelFn", "GroupBox3", "Fn", 8, 24),
        edit("Edit1", "GroupBox3", {24, 16, 41, 21}, decimalByte(rec::kTeclaFn)),
        label("LabelF1", "GroupBox3", "F1", 72, 24),
        edit("Edit2", "GroupBox3", {88, 16, 41, 21}, decimalByte(rec::kTeclaF1)),
        label("LabelF2", "GroupBox3", "F2", 136, 24),
        edit("Edit3", "GroupBox3", {152, 16, 41, 21}, decimalByte(rec::kTeclaF2)),
        label("LabelF3", "GroupBox3", "F3", 200, 24),
        edit("Edit4", "GroupBox3", {216, 16, 41, 21}, decimalByte(rec::kTeclaF3)),
        label("LabelF4", "GroupBox3", "F4", 264, 24),
        edit("Edit5", "GroupBox3", {280, 16, 41, 21}, decimalByte(rec::kTeclaF4)),

        radio("RadioGroup8", "Minuscula/Maiuscula?", {"Minuscula", "Maiuscula"}, 2,
              {2, 175, 209, 42}, item(rec::kCaixa)),
        radio("RadioGroup3", "Leitor?", {"Ligado", "Desligado"}, 2, {218, 175, 145, 42},
              item(rec::kLeitor)),
        radio("RadioGroup14", "Sleep mode", {"Desligado", "30s", "90s"}, 3, {371, 175, 217, 43},
              item(rec::kSleepMode)),
        radio("RadioGroup15", "Feixe", {"Feixe Pulsado", "Feixe temp.(3s)"}, 2,
              {596, 175, 201, 43}, item(rec::kFeixe)),
        radio("RadioGroup16", "Leitor padrao/atual", {"Conf. Atual", "Conf Padrao"}, 2,
              {612, 218, 186, 39}, item(rec::kLeitorPadrao)),
        radio("RadioGroup9", "Velocidade Serial 1", speeds, 9, {3, 218, 524, 39},
              item(rec::kVelSerial1)),
        radio("RadioGroup10", "Velocidade Serail 2", speeds, 9, {4, 258, 523, 39},
              item(rec::kVelSerial2)),

        box("GroupBox5", "MAC", {3, 299, 249, 43}),
        edit("Edit7", "GroupBox5", {7, 15, 33, 21}, hexByte(rec::kMAC, 0)),
        edit("Edit8", "GroupBox5", {47, 15, 33, 21}, hexByte(rec::kMAC, 1)),
        edit("Edit9", "GroupBox5", {87, 15, 33, 21}, hexByte(rec::kMAC, 2)),
        edit("Edit10", "GroupBox5", {127, 15, 33, 21}, hexByte(rec::kMAC, 3)),
        edit("Edit11", "GroupBox5", {167, 15, 33, 21}, hexByte(rec::kMAC, 4)),
        edit("Edit12", "GroupBox5", {207, 15, 33, 21}, hexByte(rec::kMAC, 5)),
        box("GroupBox7", "IP Servidor", {253, 299, 171, 44}),
        edit("Edit17", "GroupBox7", {8, 16, 33, 21}, decimalByte(rec::kIPServidor, 0)),
        edit("Edit18", "GroupBox7", {48, 16, 33, 21}, decimalByte(rec::kIPServidor, 1)),
        edit("Edit19", "GroupBox7", {88, 16, 33, 21}, decimalByte(rec::kIPServidor, 2)),
        edit("Edit20", "GroupBox7", {128, 16, 33, 21}, decimalByte(rec::kIPServidor, 3)),
        box("GroupBox6", "IP Terminal", {425, 299, 169, 44}),
        edit("Edit13", "GroupBox6", {8, 16, 33, 21}, decimalByte(rec::kIPTerminal, 0)),
        edit("Edit14", "GroupBox6", {48, 16, 33, 21}, decimalByte(rec::kIPTerminal, 1)),
        edit("Edit15", "GroupBox6", {88, 16, 33, 21}, decimalByte(rec::kIPTerminal, 2)),
        edit("Edit16", "GroupBox6", {128, 16, 33, 21}, decimalByte(rec::kIPTerminal, 3)),
        box("GroupBox8", "Mascara", {3, 342, 177, 43}),
        edit("Edit21", "GroupBox8", {13, 16, 33, 21}, decimalByte(rec::kMascara, 0)),
        edit("Edit22", "GroupBox8", {53, 16, 33, 21}, decimalByte(rec::kMascara, 1)),
        edit("Edit23", "GroupBox8", {93, 16, 33, 21}, decimalByte(rec::kMascara, 2)),
        edit("Edit24", "GroupBox8", {133, 16, 33, 21}, decimalByte(rec::kMascara, 3)),
        box("GroupBox9", "Gateway", {181, 342, 169, 43}),
        edit("Edit25", "GroupBox9", {8, 16, 33, 21}, decimalByte(rec::kGateway, 0)),
        edit("Edit26", "GroupBox9", {48, 16, 33, 21}, decimalByte(rec::kGateway, 1)),
        edit("Edit27", "GroupBox9", {88, 16, 33, 21}, decimalByte(rec::kGateway, 2)),
        edit("Edit28", "GroupBox9", {128, 16, 33, 21}, decimalByte(rec::kGateway, 3)),

        radio("RadioGroup11", "Status (ACK)",
              {"Desativado", "20s", "40s", "60s", "80s", "100s", "120s"}, 7, {4, 387, 537, 38},
              item(rec::kStatusAck)),
        radio("RadioGroup13", "Modelo Do Terminal", {"VT-100", "STX-ETX"}, 2,
              {542, 387, 235, 38}, item(rec::kModeloTerminal)),

        box("GroupBox10", " SSID - Nome da Rede Wireless ", {5, 429, 193, 47}),
        edit("Edit29", "GroupBox10", {13, 18, 169, 21}, text(rec::kSSID)),
        radio("RadioGroup12", " Criptografia - Tipo de Senha da Rede Wireless ",
              {"Nenhuma", "WEP64", "WEP128", "WPA/WPA2"}, 4, {200, 429, 364, 46},
              item(rec::kCriptografia)),
        box("GroupBox11", " WEP64 ", {6, 477, 141, 44}),
        masked("Edit30", "GroupBox11", {4, 16, 132, 21}, text(rec::kChaveWEP64)),
        box("GroupBox12", " WEP128 ", {149, 477, 313, 44}),
        masked("Edit31", "GroupBox12", {4, 16, 303, 21}, text(rec::kChaveWEP128)),
        box("GroupBox13", " WPA/WPA2 ", {6, 522, 673, 44}),
        masked("Edit32", "GroupBox13", {5, 16, 662, 21}, text(rec::kChaveWPA)),
    };
    // clang-format on
    return screen;
}

}  // namespace zu
