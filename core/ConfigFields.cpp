#include "core/ConfigFields.h"

namespace zu {

const std::array<ConfigField, 50>& configFields() {
    using K = FieldKind;
    // clang-format off
    static const std::array<ConfigField, 50> fields{{
        {"RadioGroup1", K::Item, 1, 1, 0},    // TipoTeclado
        {"RadioGroup2", K::Item, 2, 1, 0},    // TipoDisplay
        {"RadioGroup3", K::Item, 3, 1, 0},    // Leitor
        {"RadioGroup4", K::Item, 4, 1, 0},    // TipoRede
        {"RadioGroup5", K::Item, 5, 1, 0},    // TipoCursor
        {"RadioGroup6", K::TwoCode, 6, 1, 8},   // CodBackspace
        {"RadioGroup7", K::TwoCode, 7, 1, 27},  // CodDel
        {"Edit1", K::DecimalByte, 8, 1, 0},   // TeclaFn
        {"Edit2", K::DecimalByte, 9, 1, 0},   // TeclaF1
        {"Edit3", K::DecimalByte, 10, 1, 0},  // TeclaF2
        {"Edit4", K::DecimalByte, 11, 1, 0},  // TeclaF3
        {"Edit5", K::DecimalByte, 12, 1, 0},  // TeclaF4
        {"RadioGroup8", K::Item, 13, 1, 0},   // Caixa
        {"RadioGroup9", K::Item, 14, 1, 0},   // VelSerial1
        {"RadioGroup10", K::Item, 15, 1, 0},  // VelSerial2
        {"RadioGroup11", K::Item, 19, 1, 0},  // StatusAck
        {"RadioGroup12", K::Item, 20, 1, 0},  // Criptografia
        {"RadioGroup13", K::Item, 21, 1, 0},  // ModeloTerminal
        {"Edit33", K::Word16, 22, 2, 0},      // SenhaAdm
        {"Edit6", K::Word16, 24, 2, 0},       // Porta
        {"Edit7", K::HexByte, 26, 1, 0},      // MAC
        {"Edit8", K::HexByte, 27, 1, 0},
        {"Edit9", K::HexByte, 28, 1, 0},
        {"Edit10", K::HexByte, 29, 1, 0},
        {"Edit11", K::HexByte, 30, 1, 0},
        {"Edit12", K::HexByte, 31, 1, 0},
        {"Edit13", K::DecimalByte, 32, 1, 0},  // IPTerminal
        {"Edit14", K::DecimalByte, 33, 1, 0},
        {"Edit15", K::DecimalByte, 34, 1, 0},
        {"Edit16", K::DecimalByte, 35, 1, 0},
        {"Edit17", K::DecimalByte, 36, 1, 0},  // IPServidor
        {"Edit18", K::DecimalByte, 37, 1, 0},
        {"Edit19", K::DecimalByte, 38, 1, 0},
        {"Edit20", K::DecimalByte, 39, 1, 0},
        {"Edit21", K::DecimalByte, 40, 1, 0},  // Mascara
        {"Edit22", K::DecimalByte, 41, 1, 0},
        {"Edit23", K::DecimalByte, 42, 1, 0},
        {"Edit24", K::DecimalByte, 43, 1, 0},
        {"Edit25", K::DecimalByte, 44, 1, 0},  // Gateway
        {"Edit26", K::DecimalByte, 45, 1, 0},
        {"Edit27", K::DecimalByte, 46, 1, 0},
        {"Edit28", K::DecimalByte, 47, 1, 0},
        {"Edit29", K::Text, 48, 32, 0},       // SSID
        {"Edit30", K::Text, 80, 10, 0},       // ChaveWEP64
        {"Edit31", K::Text, 90, 26, 0},       // ChaveWEP128
        {"Edit32", K::Text, 116, 64, 0},      // ChaveWPA
        {"Edit34", K::DecimalByte, 180, 1, 0},  // Contraste
        {"RadioGroup14", K::Item, 181, 1, 0},   // SleepMode
        {"RadioGroup15", K::Item, 182, 1, 0},   // Feixe
        {"RadioGroup16", K::Item, 183, 1, 0},   // LeitorPadrao
    }};
    // clang-format on
    return fields;
}

}  // namespace zu
