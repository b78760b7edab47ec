/*
 * Turns the description of the configuration screen into a list of named fields, and moves values
 * between those fields and a record. buildFields groups the controls once, and shownFields keeps
 * the result for the whole run. Reading goes through shownValue, which joins what controlValue
 * gives for each control. Writing goes through storeValue, which splits the text the same way,
 * passes every part through check and only then through store. Both directions rely on the order
 * of a field's controls, since part i belongs to control i.
 */
#include "zuconf/ShownFields.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/FieldCodec.h"
#include "core/IntConv.h"
#include "core/UserError.h"
#include "core/Win1252.h"
#include "zuconf/FileFormat.h"

namespace zu::conf {
namespace {

bool isEdit(const ScreenControl& c) {
    return c.kind == ControlKind::Edit || c.kind == ControlKind::MaskedEdit;
}

// A null name matches nothing, not even another null, so controls without a parent never fall into
// a group box.
bool sameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Edits of one group box share its line: hexadecimal bytes (the MAC) joined by ':', numbers
// beside labels (the function keys) by a blank, the octets of an address by '.'.
QString separatorOf(const std::vector<ScreenControl>& screen, const ScreenControl& box,
                    const std::vector<const ScreenControl*>& edits) {
    // Needs at least one edit, with its field set; buildFields skips empty boxes before calling.
    if (edits.front()->field->kind == FieldKind::HexByte) return QStringLiteral(":");
    const bool labelled = std::any_of(screen.begin(), screen.end(), [&](const ScreenControl& c) {
        return c.kind == ControlKind::Label && sameName(c.parent, box.name);
    });
    return labelled ? QStringLiteral(" ") : QStringLiteral(".");
}

std::vector<ShownField> buildFields() {
    // The fields keep pointers into this list, so it must outlive them and its elements must not
    // move.
    const std::vector<ScreenControl>& screen = configScreen();
    std::vector<ShownField> out;
    for (const ScreenControl& c : screen) {
        if (c.kind == ControlKind::RadioGroup && c.field) {
            out.push_back({c.caption.trimmed(), {&c}, {}, false});
        } else if (c.kind == ControlKind::GroupBox) {
            std::vector<const ScreenControl*> edits;
            for (const ScreenControl& e : screen)
                if (isEdit(e) && e.field && sameName(e.parent, c.name)) edits.push_back(&e);
            // A box without edits bound to the record has no value to show and makes no field.
            if (edits.empty()) continue;
            // One masked edit makes the whole line secret, since its values are shown and stored
            // as one text.
            const bool secret = std::any_of(edits.begin(), edits.end(), [](const auto* e) {
                return e->kind == ControlKind::MaskedEdit;
            });
            out.push_back({c.caption.trimmed(), edits, separatorOf(screen, c, edits), secret});
        }
    }
    return out;
}

QString controlValue(const ScreenControl& c, const RegConfig& record) {
    const FieldBinding& f = *c.field;
    switch (f.kind) {
        // With three items, a byte of 9 gives min(9, 2) = 2, the last caption. Storing that
        // caption again hands index 2 to writeItem, not 9.
        case FieldKind::Item: {
            // The radio group shows a byte past its last item as the last item.
            const int index = std::min(readItem(record, f.position), int(c.items.size()) - 1);
            return c.items.at(index);
        }
        case FieldKind::TwoCode:
            return c.items.at(readTwoCode(record, f.position, f.firstCode));
        case FieldKind::DecimalByte:
            return readDecimalByte(record, f.position);
        case FieldKind::Word16:
            return readWord16(record, f.position);
        case FieldKind::HexByte:
            return readHexByte(record, f.position);
        case FieldKind::Text:
            return readText(record, f.position, f.size);
    }
    return {};
}

// A secret's value stays out of the message, which reaches the screen and the logs.
UserError badValue(const ShownField& field, const QString& value, const QString& expected) {
    if (field.secret)
        return UserError(
            QStringLiteral("valor inválido para \"%1\" (%2)").arg(field.name, expected));
    return UserError(QStringLiteral("valor %1 inválido para \"%2\" (%3)")
                         .arg(quoteText(value), field.name, expected));
}

// Both limits are included. Text that is not a number and a number out of range give the same
// nullopt.
std::optional<int> numberIn(const QString& text, int min, int max) {
    const auto v = tryStrToInt(text);
    if (!v || *v < min || *v > max) return std::nullopt;
    return *v;
}

// Checks one control's part of a value; stores nothing.
void check(const ShownField& field, const ScreenControl& c, const QString& part) {
    const FieldBinding& f = *c.field;
    switch (f.kind) {
        case FieldKind::Item:
        case FieldKind::TwoCode:
            // The caption must match exactly, case included. This is what lets store use indexOf
            // without meeting -1.
            if (!c.items.contains(part))
                throw badValue(field, part, QStringLiteral("um de: ") + c.items.join(u", "));
            return;
        case FieldKind::DecimalByte:
            if (!numberIn(part, 0, 255))
                throw badValue(field, part, QStringLiteral("números de 0 a 255"));
            return;
        case FieldKind::Word16:
            if (!numberIn(part, 0, 65535))
                throw badValue(field, part, QStringLiteral("um número de 0 a 65535"));
            return;
        case FieldKind::HexByte:
            // The "$" prefix has the part read as hexadecimal: "1F" becomes "$1F", which is 31.
            // Emptiness is tested first, because the prefixed text is never empty.
            if (part.isEmpty() || !numberIn(QStringLiteral("$") + part, 0, 255))
                throw badValue(field, part, QStringLiteral("hexadecimais de 00 a FF"));
            return;
        case FieldKind::Text: {
            const std::string bytes = toWin1252(part);
            // A character that Windows-1252 lacks does not survive the round trip and so shows up
            // as a difference. A zero byte does survive it, hence the second test.
            if (fromWin1252(bytes) != part || bytes.find('\0') != std::string::npos)
                throw badValue(field, part, QStringLiteral("caracteres que o terminal não guarda"));
            // Windows-1252 uses one byte for each character, so the byte count is also the
            // character count. A text that fills the field exactly passes.
            if (bytes.size() > static_cast<size_t>(f.size))
                throw badValue(field, part, QStringLiteral("no máximo %1 caracteres").arg(f.size));
            return;
        }
    }
}

// Call only with a part that check has accepted; nothing is validated again here.
void store(const ScreenControl& c, const QString& part, RegConfig& record) {
    const FieldBinding& f = *c.field;
    switch (f.kind) {
        case FieldKind::Item:
            writeItem(record, f.position, int(c.items.indexOf(part)));
            break;
        case FieldKind::TwoCode:
            writeTwoCode(record, f.position, f.firstCode, int(c.items.indexOf(part)));
            break;
        case FieldKind::DecimalByte:
            writeDecimalByte(record, f.position, part);
            break;
        case FieldKind::Word16:
            writeWord16(record, f.position, part);
            break;
        case FieldKind::HexByte:
            writeHexByte(record, f.position, part);
            break;
        case FieldKind::Text:
            writeText(record, f.position, f.size, part);
            break;
    }
}

}  // namespace

// Built on the first call and never changed, so pointers to its elements stay valid and can be
// compared by address, as differences does with the result of fieldAt.
const std::vector<ShownField>& shownFields() {
    static const std::vector<ShownField> fields = buildFields();
    return fields;
}

// Matches the trimmed caption exactly; if two fields shared a caption, the first on the screen
// would be found.
const ShownField* findShownField(const QString& name) {
    for (const ShownField& f : shownFields())
        if (f.name == name) return &f;
    return nullptr;
}

QString shownValue(const ShownField& field, const RegConfig& record) {
    QStringList parts;
    for (const ScreenControl* c : field.controls) parts.append(controlValue(*c, record));
    return parts.join(field.separator);
}

void storeValue(const ShownField& field, const QString& value, RegConfig& record) {
    // A single control takes the whole value: a text may hold the separator.
    const QStringList parts = field.controls.size() == 1
                                  ? QStringList{value}
                                  : value.split(field.separator, Qt::KeepEmptyParts);
    // With four edits joined by ".", "10.0.0" gives three parts and is refused here. "10..0.1"
    // keeps its empty second part, so the later parts stay with their own edits and check judges
    // the empty one.
    if (parts.size() != qsizetype(field.controls.size()))
        throw badValue(field, value,
                       QStringLiteral("%1 partes separadas por \"%2\"")
                           .arg(field.controls.size())
                           .arg(field.separator));
    // Two passes on purpose: if the last of four decimal bytes is 300, its check throws before the
    // first one is stored, and the record is never left half changed.
    for (qsizetype i = 0; i < parts.size(); ++i) check(field, *field.controls[size_t(i)], parts[i]);
    for (qsizetype i = 0; i < parts.size(); ++i)
        store(*field.controls[size_t(i)], parts[i], record);
}

// The end is exclusive: a field at position 20 with size 4 covers 20 to 23.
const ShownField* fieldAt(int position) {
    for (const ShownField& f : shownFields())
        for (const ScreenControl* c : f.controls)
            if (position >= c->field->position && position < c->field->position + c->field->size)
                return &f;
    return nullptr;
}

}  // namespace zu::conf
