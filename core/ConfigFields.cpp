#include "core/ConfigFields.h"

#include <algorithm>

#include "core/ConfigScreen.h"

namespace zu {

const std::vector<ConfigField>& configFields() {
    static const std::vector<ConfigField> fields = [] {
        std::vector<ConfigField> out;
        for (const ScreenControl& c : configScreen()) {
            if (!c.field) continue;
            const FieldBinding& f = *c.field;
            out.push_back({c.name, f.kind, f.position, f.size, f.firstCode});
        }
        std::stable_sort(out.begin(), out.end(), [](const ConfigField& a, const ConfigField& b) {
            return a.position < b.position;
        });
        return out;
    }();
    return fields;
}

}  // namespace zu
