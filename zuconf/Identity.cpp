/*
 * Builds the record to write to a terminal when some of its own values must survive: its identity
 * or its secrets. Both merges copy one record whole and then overwrite the bytes of chosen screen
 * fields from the other, so which record is the base decides the length and the bytes no field
 * covers.
 */
#include "zuconf/Identity.h"

#include <algorithm>
#include <array>

#include "protocol/TerminalContract.h"
#include "zuconf/ShownFields.h"

namespace zu::conf {
namespace {

namespace rec = proto::record;
constexpr std::array kIdentity{rec::kIPTerminal, rec::kMAC, rec::kTipoTeclado, rec::kTipoDisplay};
constexpr std::array kAddresses{rec::kIPTerminal, rec::kMAC};

// One control starting inside one of the ranges is enough to select the whole field; r.end() is
// already outside.
template <size_t N>
bool showsAny(const ShownField& f, const std::array<proto::RecordField, N>& fields) {
    return std::any_of(f.controls.begin(), f.controls.end(), [&](const ScreenControl* c) {
        return std::any_of(fields.begin(), fields.end(), [c](proto::RecordField r) {
            return c->field->position >= r.position && c->field->position < r.end();
        });
    });
}

bool isIdentity(const ShownField& f) { return showsAny(f, kIdentity); }

}  // namespace

QStringList identityFieldNames() {
    QStringList out;
    for (const ShownField& f : shownFields())
        if (isIdentity(f)) out.append(f.name);
    return out;
}

QStringList addressFieldNames() {
    QStringList out;
    for (const ShownField& f : shownFields())
        if (showsAny(f, kAddresses)) out.append(f.name);
    return out;
}

// The base is the target.
RegConfig keepIdentity(const RegConfig& source, const RegConfig& target) {
    RegConfig out;
    target.copyTo(out);
    for (const ShownField& f : shownFields()) {
        if (isIdentity(f)) continue;
        for (const ScreenControl* c : f.controls)
            for (int p = c->field->position; p < c->field->position + c->field->size; ++p)
                if (p <= source.count()) out.setByteAt(p, source.byteAt(p));
    }
    return out;
}

// Here the base is the record being written, so its length wins and only the secret fields come
// from the target. A control at position 10 of size 4 covers bytes 10 to 13.
RegConfig keepSecrets(const RegConfig& record, const RegConfig& target) {
    RegConfig out;
    record.copyTo(out);
    for (const ShownField& f : shownFields()) {
        if (!f.secret) continue;
        for (const ScreenControl* c : f.controls)
            for (int p = c->field->position; p < c->field->position + c->field->size; ++p)
                if (p <= out.count()) out.setByteAt(p, target.byteAt(p));
    }
    return out;
}

}  // namespace zu::conf
