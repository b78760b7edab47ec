#include "core/ConfigFields.h"

#include <algorithm>

#include "core/ConfigScreen.h"

namespace zu {

const std::vector<const ScreenControl*>& configFields() {
    static const std::vector<const ScreenControl*> fields = [] {
        std::vector<const ScreenControl*> out;
        for (const ScreenControl& c : configScreen())
            if (c.field) out.push_back(&c);
        std::stable_sort(out.begin(), out.end(),
                         [](const ScreenControl* a, const ScreenControl* b) {
                             return a->field->position < b->field->position;
                         });
        return out;
    }();
    return fields;
}

}  // namespace zu
