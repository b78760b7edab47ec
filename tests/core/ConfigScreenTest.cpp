// The table the configuration tab is built from, without widgets: what the tab's builder,
// load and save take for granted about its rows.
#include <gtest/gtest.h>

#include <QSet>
#include <QString>

#include "core/ConfigScreen.h"
#include "protocol/TerminalContract.h"

namespace zu {
namespace {

bool isEdit(ControlKind k) { return k == ControlKind::Edit || k == ControlKind::MaskedEdit; }

// The builder looks a parent up by name while it walks the rows, so every parent must be a
// group box that an earlier row made; and names must be unique to be looked up at all.
TEST(ConfigScreen, EveryParentIsAGroupBoxMadeBeforeItsControls) {
    QSet<QString> names;
    QSet<QString> boxes;
    for (const ScreenControl& c : configScreen()) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_FALSE(names.contains(name)) << c.name << " twice";
        names.insert(name);
        if (c.parent) {
            EXPECT_TRUE(boxes.contains(QString::fromLatin1(c.parent))) << c.name;
        }
        if (c.kind == ControlKind::GroupBox) boxes.insert(name);
    }
}

// The tab takes a field's control as an edit or a radio group by the field's kind: a row
// whose kind and field do not agree would stop the tab's construction.
TEST(ConfigScreen, FieldKindsFitTheirControls) {
    int bound = 0;
    for (const ScreenControl& c : configScreen()) {
        const bool shows = isEdit(c.kind) || c.kind == ControlKind::RadioGroup;
        ASSERT_EQ(c.field.has_value(), shows) << c.name;
        if (!shows) continue;
        ++bound;
        const FieldBinding& f = *c.field;
        if (c.kind == ControlKind::RadioGroup) {
            EXPECT_TRUE(f.kind == FieldKind::Item || f.kind == FieldKind::TwoCode) << c.name;
            EXPECT_GT(c.columns, 0) << c.name;
            EXPECT_FALSE(c.items.isEmpty()) << c.name;
        } else {
            EXPECT_TRUE(f.kind != FieldKind::Item && f.kind != FieldKind::TwoCode) << c.name;
        }
        if (f.kind == FieldKind::TwoCode) {
            // First item the first code, second item 127.
            ASSERT_EQ(c.items.size(), 2) << c.name;
            EXPECT_EQ(c.items[0], QString::number(f.firstCode)) << c.name;
            EXPECT_EQ(c.items[1], QString::number(proto::record::kCodeSecond)) << c.name;
        }
        const int expectedSize = f.kind == FieldKind::Word16 ? 2
                                 : f.kind == FieldKind::Text ? f.size
                                                             : 1;
        EXPECT_EQ(f.size, expectedSize) << c.name;
    }
    EXPECT_EQ(bound, 50);
}

}  // namespace
}  // namespace zu
