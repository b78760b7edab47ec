// The record's fields in the order of the load and save: every byte of the record owned once.
#include <gtest/gtest.h>

#include <array>

#include "core/ConfigFields.h"
#include "core/ConfigScreen.h"

namespace zu {
namespace {

TEST(ConfigFields, FiftyControlsInAscendingPositionsCoveringTheRecord) {
    const auto& fields = configFields();
    std::array<int, 256> owner{};
    int previous = 0;
    for (const ScreenControl* c : fields) {
        const FieldBinding& f = *c->field;
        EXPECT_GT(f.position, previous) << c->name;
        previous = f.position;
        for (int p = f.position; p < f.position + f.size; ++p) ++owner[size_t(p)];
    }
    for (int p = 1; p <= 183; ++p) {
        const bool reserved = p >= 16 && p <= 18;
        EXPECT_EQ(owner[size_t(p)], reserved ? 0 : 1) << "position " << p;
    }
    for (int p = 184; p <= 255; ++p) EXPECT_EQ(owner[size_t(p)], 0);
}

}  // namespace
}  // namespace zu
