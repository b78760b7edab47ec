/*
 * Turns the bytes of a configuration record into key codes, for drawing the keypad and for
 * translating PC key presses. Both jobs decode the record afresh on each call, so no state is kept
 * here and a changed record takes effect with the next call. The press translation searches the
 * rows that the layout builds, so a code leaves it only if a shown key sends it; the printable
 * characters of a PS/2 keyboard are the exception.
 */
#include "emulator/window/KeypadLayout.h"

#include <Qt>
#include <cctype>

#include "emulator/ConfigRecord.h"

namespace zu::emu {

namespace {

constexpr uint8_t kEnter = 13;

struct RecordKeys {
    uint8_t backspace;
    uint8_t del;
    uint8_t fn;
    uint8_t f[4];
    bool upper;
};

// The two-code fields keep their first code only for the exact value; anything else
// is the second code (127), as the service tool reads them.
RecordKeys recordKeys(const std::string& r) {
    namespace field = proto::record;
    const auto twoCode = [&](proto::RecordField f, uint8_t first) {
        return record::byteAt(r, f.position) == first ? first : field::kCodeSecond;
    };
    RecordKeys k{};
    k.backspace = twoCode(field::kCodBackspace, field::kCodBackspaceFirst);
    k.del = twoCode(field::kCodDel, field::kCodDelFirst);
    k.fn = record::byteAt(r, field::kTeclaFn.position);
    const proto::RecordField f[] = {field::kTeclaF1, field::kTeclaF2, field::kTeclaF3,
                                    field::kTeclaF4};
    for (int i = 0; i < 4; ++i) k.f[i] = record::byteAt(r, f[i].position);
    k.upper = record::byteAt(r, field::kCaixa.position) != 0;
    return k;
}

KeyDef ch(char c) { return {std::string(1, c), static_cast<uint8_t>(c)}; }

// The argument must be an upper-case ASCII letter: 'Q' (81) becomes 81 - 65 + 97 = 113, 'q', when
// the record asks for lower case.
KeyDef letter(char upperCase, bool upper) {
    const char c = upper ? upperCase : static_cast<char>(upperCase - 'A' + 'a');
    return {std::string(1, c), static_cast<uint8_t>(c)};
}

std::vector<KeyDef> chars(const char* text) {
    std::vector<KeyDef> row;
    for (const char* c = text; *c; ++c) row.push_back(ch(*c));
    return row;
}

KeyRows qwerty(const RecordKeys& k) {
    KeyRows rows;
    // Row order matters here: function keys take index 0 and digits index 1, so the three letter
    // rows land at 2, 3 and 4, where the extra keys are appended by index.
    rows.push_back({{"F1", k.f[0]}, {"F2", k.f[1]}, {"F3", k.f[2]}, {"F4", k.f[3]}, {"Fn", k.fn}});
    auto digits = chars("1234567890");
    digits.push_back({"BS", k.backspace});
    rows.push_back(digits);
    for (const char* line : {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"}) {
        std::vector<KeyDef> row;
        for (const char* c = line; *c; ++c) row.push_back(letter(*c, k.upper));
        rows.push_back(row);
    }
    rows[2].push_back({"Del", k.del});
    rows[3].push_back({"Enter", kEnter});
    for (char c : {',', '.', '-'}) rows[4].push_back(ch(c));
    rows.push_back({{"Espaço", ' ', 5}});
    return rows;
}

}  // namespace

KeyRows keypadRows(Keyboard keyboard, const std::string& record) {
    const RecordKeys k = recordKeys(record);
    const KeyDef enter{"Enter", kEnter};
    const KeyDef bs{"BS", k.backspace};
    const KeyDef del{"Del", k.del};
    switch (keyboard) {
        case Keyboard::Keys16:
            return {{ch('1'), ch('2'), ch('3'), {"F1", k.f[0]}},
                    {ch('4'), ch('5'), ch('6'), {"F2", k.f[1]}},
                    {ch('7'), ch('8'), ch('9'), {"F3", k.f[2]}},
                    {bs, ch('0'), enter, {"F4", k.f[3]}}};
        case Keyboard::Keys20:
            return {{{"F1", k.f[0]}, {"F2", k.f[1]}, {"F3", k.f[2]}, {"F4", k.f[3]}},
                    {ch('1'), ch('2'), ch('3'), {"Fn", k.fn}},
                    {ch('4'), ch('5'), ch('6'), del},
                    {ch('7'), ch('8'), ch('9'), bs},
                    {ch('.'), ch('0'), ch('-'), enter}};
        case Keyboard::Numeric:
            return {{ch('7'), ch('8'), ch('9'), bs},
                    {ch('4'), ch('5'), ch('6'), del},
                    {ch('1'), ch('2'), ch('3'), enter},
                    {{"0", '0', 2}, ch('.')}};
        case Keyboard::Qwerty:
        case Keyboard::Ps2:
            return qwerty(k);
    }
    return {};
}

uint8_t pcKeyCode(int qtKey, const std::string& text, Keyboard keyboard, const std::string& r) {
    const RecordKeys k = recordKeys(r);
    uint8_t code = 0;
    switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            code = kEnter;
            break;
        case Qt::Key_Backspace:
            code = k.backspace;
            break;
        case Qt::Key_Delete:
            code = k.del;
            break;
        case Qt::Key_F1:
        case Qt::Key_F2:
        case Qt::Key_F3:
        case Qt::Key_F4:
            // Relies on Qt numbering F1 to F4 consecutively: Key_F3 gives index 2.
            code = k.f[qtKey - Qt::Key_F1];
            break;
        case Qt::Key_F5:
            code = k.fn;
            break;
        default:
            // Keys that type nothing, such as Shift, have empty text and end here.
            if (text.size() != 1) return 0;
            code = static_cast<uint8_t>(text[0]);
            if (code < 32 || code == 127) return 0;
            // Returns before the search below, because the PS/2 keypad is drawn with the QWERTY
            // rows, which lack characters such as '/'.
            if (keyboard == Keyboard::Ps2) return code;
            // The case is set before the search: with an upper-case record a typed 'a' (97)
            // becomes 65, the code of the drawn key, and would otherwise find no match there.
            if (keyboard == Keyboard::Qwerty && code < 128 && std::isalpha(code))
                code = static_cast<uint8_t>(k.upper ? std::toupper(code) : std::tolower(code));
            break;
    }
    if (code == 0) return 0;
    // Matches by code, not by key: Delete on the 16-key layout, which has no Del key, gives 0
    // unless another key there sends the same code.
    for (const auto& row : keypadRows(keyboard, r))
        for (const KeyDef& key : row)
            if (key.code == code) return code;
    return 0;
}

}  // namespace zu::emu
