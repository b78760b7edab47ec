#include "emulator/window/RecordView.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "emulator/ConfigRecord.h"

namespace zu::emu {

namespace {

const char* item(const std::initializer_list<const char*>& items, uint8_t value) {
    // A value past the last item reads as the last item.
    const size_t index = std::min<size_t>(value, items.size() - 1);
    return *(items.begin() + index);
}

std::string dotted(const std::string& r, int position) {
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", record::byteAt(r, position),
                  record::byteAt(r, position + 1), record::byteAt(r, position + 2),
                  record::byteAt(r, position + 3));
    return text;
}

std::string textField(const std::string& r, int position, int width) {
    std::string out;
    for (int i = 0; i < width; ++i) {
        const uint8_t b = record::byteAt(r, position + i);
        if (b == 0) break;
        out += (b >= 32 && b < 127) ? static_cast<char>(b) : '.';
    }
    return out;
}

bool anySet(const std::string& r, int first, int last) {
    for (int p = first; p <= last; ++p)
        if (record::byteAt(r, p) != 0) return true;
    return false;
}

}  // namespace

bool isSecretPosition(int position) {
    return (position >= 22 && position <= 23) || (position >= 80 && position <= 179);
}

std::string recordSummary(const std::string& r) {
    if (r.empty()) return "(sem registro)\n";
    const auto b = [&](int p) { return record::byteAt(r, p); };
    std::string out;
    out += "Tamanho: " + std::to_string(r.size()) + " bytes\n";
    out += std::string("Teclado: ") +
           item({"16 teclas", "20 teclas", "numerico", "Querty", "PS2"}, b(1)) +
           "   Display: " + item({"16x2", "40x2", "20x4"}, b(2)) +
           "   Cursor: " + item({"Nenhum", "Fixo", "Piscando"}, b(5)) + "\n";
    out += std::string("Rede: ") + item({"wifi", "cabo", "zubox"}, b(4)) +
           "   Porta: " + std::to_string(b(24) + 256 * b(25)) +
           "   Caixa: " + item({"Minuscula", "Maiuscula"}, b(13)) + "\n";
    out += "IP: " + dotted(r, 32) + "   Servidor: " + dotted(r, 36) + "\n";
    out += "Mascara: " + dotted(r, 40) + "   Gateway: " + dotted(r, 44) + "\n";
    out += "SSID: " + textField(r, 48, 32) +
           "   Criptografia: " + item({"Nenhuma", "WEP64", "WEP128", "WPA/WPA2"}, b(20)) + "\n";
    out += std::string("Senha adm.: ") + (anySet(r, 22, 23) ? "****" : "(vazia)") +
           "   Chaves: " + (anySet(r, 80, 179) ? "****" : "(vazias)") + "\n";
    return out;
}

std::string recordHexDump(const std::string& r) {
    std::string out;
    for (size_t start = 0; start < r.size(); start += 16) {
        char head[24];
        std::snprintf(head, sizeof head, "%3zu:", start + 1);
        out += head;
        for (size_t i = start; i < std::min(r.size(), start + 16); ++i) {
            if (isSecretPosition(static_cast<int>(i + 1))) {
                out += " **";
            } else {
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(r[i]));
                out += hex;
            }
        }
        out += "\n";
    }
    return out;
}

}  // namespace zu::emu
