#include "zuconf/RecordDiff.h"

#include <algorithm>

#include "zuconf/FileFormat.h"
#include "zuconf/ShownFields.h"

namespace zu::conf {
namespace {

QString shown(const ShownField& field, const RegConfig& record, bool showSecrets) {
    const QString value = shownValue(field, record);
    const bool text = field.controls.front()->field->kind == FieldKind::Text;
    // An empty key is no secret: it says that none is set.
    if (field.secret && !showSecrets && !(text && value.isEmpty())) return kMasked;
    return text ? quoteText(value) : value;
}

QString hexByte(uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QChar(u'0')).toUpper(); }

}  // namespace

std::vector<FieldLine> describe(const RegConfig& record, bool showSecrets) {
    std::vector<FieldLine> out;
    for (const ShownField& f : shownFields())
        out.push_back({f.name, shown(f, record, showSecrets)});
    return out;
}

std::vector<Difference> differences(const RegConfig& a, const RegConfig& b, bool showSecrets) {
    std::vector<Difference> out;
    std::vector<const ShownField*> listed;
    for (const ShownField& f : shownFields()) {
        if (shownValue(f, a) == shownValue(f, b)) continue;
        listed.push_back(&f);
        // A secret that differs: both sides masked, so the line says only that it differs.
        out.push_back({f.name, shown(f, a, showSecrets), shown(f, b, showSecrets)});
    }
    if (a.count() != b.count())
        out.push_back({QStringLiteral("tamanho do registro"), QString::number(a.count()),
                       QString::number(b.count())});
    const int common = std::min(a.count(), b.count());
    // Bytes that differ although the screen shows both the same (a key code other than the
    // two of its choice, a byte after a text's end) or that it does not show at all.
    for (int p = 1; p <= common; ++p) {
        if (a.byteAt(p) == b.byteAt(p)) continue;
        const ShownField* f = fieldAt(p);
        if (f && std::find(listed.begin(), listed.end(), f) != listed.end()) continue;
        const bool masked = f && f->secret && !showSecrets;
        out.push_back({QStringLiteral("byte %1 (%2)")
                           .arg(p)
                           .arg(f ? f->name : QStringLiteral("fora da tela")),
                       masked ? kMasked : hexByte(a.byteAt(p)),
                       masked ? kMasked : hexByte(b.byteAt(p))});
    }
    return out;
}

}  // namespace zu::conf
