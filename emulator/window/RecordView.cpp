/*
 * Renders a configuration record as text, as a summary of named fields or as a hex dump. Both read
 * the record by position, counted from 1, and hide the same fields: the summary reduces them to
 * whether a byte is set, the dump asks isSecretPosition about each byte. A change to which fields
 * are secret must therefore be made in both places.
 */
#include "emulator/window/RecordView.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "emulator/ConfigRecord.h"

namespace zu::emu {

namespace {

namespace field = proto::record;

// The list must not be empty, as its size less one is the highest index; value 9 in a list of
// three gives index 2.
const char* item(const std::initializer_list<const char*>& items, uint8_t value) {
    // A value past the last item reads as the last item.
    const size_t index = std::min<size_t>(value, items.size() - 1);
    return *(items.begin() + index);
}

std::string dotted(const std::string& r, proto::RecordField f) {
    const int position = f.position;
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", record::byteAt(r, position),
                  record::byteAt(r, position + 1), record::byteAt(r, position + 2),
                  record::byteAt(r, position + 3));
    return text;
}

// The text ends at the first zero byte, or at the field's full size if it has none.
std::string textField(const std::string& r, proto::RecordField f) {
    std::string out;
    for (int i = 0; i < f.size; ++i) {
        const uint8_t b = record::byteAt(r, f.position + i);
        if (b == 0) break;
        out += (b >= 32 && b < 127) ? static_cast<char>(b) : '.';
    }
    return out;
}

// Covers all positions from the start of the first field to the end of the last, including fields
// that lie between.
bool anySet(const std::string& r, proto::RecordField first, proto::RecordField last) {
    for (int p = first.position; p < last.end(); ++p)
        if (record::byteAt(r, p) != 0) return true;
    return false;
}

}  // namespace

bool isSecretPosition(int position) {
    const auto within = [position](proto::RecordField first, proto::RecordField last) {
        return position >= first.position && position < last.end();
    };
    // The wireless keys are tested as one span, so this depends on the record keeping them next to
    // each other, from kChaveWEP64 through kChaveWPA.
    return within(field::kSenhaAdm, field::kSenhaAdm) ||
           within(field::kChaveWEP64, field::kChaveWPA);
}

std::string recordSummary(const std::string& r) {
    if (r.empty()) return "(sem registro)\n";
    const auto b = [&](proto::RecordField f, int index = 0) {
        return record::byteAt(r, f.position + index);
    };
    std::string out;
    out += "Tamanho: " + std::to_string(r.size()) + " bytes\n";
    out += std::string("Teclado: ") +
           item({"16 teclas", "20 teclas", "numerico", "Querty", "PS2"}, b(field::kTipoTeclado)) +
           "   Display: " + item({"16x2", "40x2", "20x4"}, b(field::kTipoDisplay)) +
           "   Cursor: " + item({"Nenhum", "Fixo", "Piscando"}, b(field::kTipoCursor)) + "\n";
    // The port is stored low byte first: bytes 144 and 31 give 144 + 256 * 31 = 8080.
    out += std::string("Rede: ") + item({"wifi", "cabo", "zubox"}, b(field::kTipoRede)) +
           "   Porta: " + std::to_string(b(field::kPorta) + 256 * b(field::kPorta, 1)) +
           "   Caixa: " + item({"Minuscula", "Maiuscula"}, b(field::kCaixa)) + "\n";
    out += "IP: " + dotted(r, field::kIPTerminal) +
           "   Servidor: " + dotted(r, field::kIPServidor) + "\n";
    out += "Mascara: " + dotted(r, field::kMascara) + "   Gateway: " + dotted(r, field::kGateway) +
           "\n";
    out += "SSID: " + textField(r, field::kSSID) + "   Criptografia: " +
           item({"Nenhuma", "WEP64", "WEP128", "WPA/WPA2"}, b(field::kCriptografia)) + "\n";
    out += std::string("Senha adm.: ") +
           (anySet(r, field::kSenhaAdm, field::kSenhaAdm) ? "****" : "(vazia)") +
           "   Chaves: " + (anySet(r, field::kChaveWEP64, field::kChaveWPA) ? "****" : "(vazias)") +
           "\n";
    return out;
}

std::string recordHexDump(const std::string& r) {
    std::string out;
    for (size_t start = 0; start < r.size(); start += 16) {
        char head[24];
        std::snprintf(head, sizeof head, "%3zu:", start + 1);
        out += head;
        for (size_t i = start; i < std::min(r.size(), start + 16); ++i) {
            // i counts from 0, record positions from 1.
            if (isSecretPosition(static_cast<int>(i + 1))) {
                out += " **";
            } else {
                char hex[4];
                // Without the cast a byte from 128 up could be sign-extended and print as more
                // than two digits.
                std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(r[i]));
                out += hex;
            }
        }
        out += "\n";
    }
    return out;
}

}  // namespace zu::emu
