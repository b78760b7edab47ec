// The visibility profiles: which keyboard and link pair gives which profile, and what each
// profile hides.
#include <gtest/gtest.h>

#include <QSet>

#include "core/Profiles.h"

namespace zu {
namespace {

// Two steps are checked apart: chooseProfile turns a keyboard index and a link index into a
// profile number, and hiddenControls turns that number into control names. An index of -1 means
// nothing is selected and leads to profile -1, which hides nothing. The expected names are written
// out here, so a change to the profile tables has to be repeated in this test.
TEST(Profiles, AllFifteenKeyboardAndLinkPairs) {
    // Rows: keyboard "16 teclas" .. "PS2"; columns: wifi, cabo, zubox.
    const int expected[5][3] = {{1, 0, 10}, {3, 2, 10}, {5, 4, 10}, {7, 6, 10}, {9, 8, 10}};
    for (int keyboard = 0; keyboard < 5; ++keyboard)
        for (int link = 0; link < 3; ++link)
            EXPECT_EQ(chooseProfile(keyboard, link), expected[keyboard][link])
                << keyboard << "/" << link;
}

TEST(Profiles, NoSelectionHidesNothing) {
    EXPECT_EQ(chooseProfile(-1, 0), -1);
    // One missing choice is enough to give no profile, even when the other is valid.
    EXPECT_EQ(chooseProfile(0, -1), -1);
    EXPECT_TRUE(hiddenControls(-1).isEmpty());
}

QSet<QString> setOf(const QStringList& list) { return QSet<QString>(list.begin(), list.end()); }

TEST(Profiles, HiddenControlsPerProfile) {
    const QStringList wireless = {"GroupBox10", "GroupBox11", "GroupBox12", "GroupBox13",
                                  "RadioGroup12"};
    const QStringList fKeys = {"Edit2", "Edit3", "Edit4", "Edit5"};
    const QStringList reader = {"RadioGroup14", "RadioGroup15", "RadioGroup16"};
    struct Case {
        int profile;
        QStringList hidden;
    };
    // Up to profile 9, each even profile hides what the next odd one hides plus the wireless
    // group. Profile 5, for example, hides 4 + 3 + 2 = 9 names, and profile 4 adds five more.
    const Case cases[] = {
        {0, fKeys + wireless + reader + QStringList{"GroupBox15", "RadioGroup3", "RadioGroup8"}},
        {1, fKeys + reader + QStringList{"GroupBox15", "RadioGroup3", "RadioGroup8"}},
        {2, wireless + reader + QStringList{"GroupBox15", "RadioGroup3", "RadioGroup8"}},
        {3, reader + QStringList{"GroupBox15", "RadioGroup3", "RadioGroup8"}},
        {4, fKeys + wireless + reader + QStringList{"GroupBox15", "RadioGroup3"}},
        {5, fKeys + reader + QStringList{"GroupBox15", "RadioGroup3"}},
        {6, fKeys + wireless + reader + QStringList{"GroupBox15", "RadioGroup3"}},
        {7, fKeys + reader + QStringList{"GroupBox15", "RadioGroup3"}},
        {8, fKeys + wireless + reader +
                QStringList{"Edit1", "GroupBox3", "GroupBox15", "RadioGroup8", "RadioGroup5",
                            "RadioGroup6", "RadioGroup7", "RadioGroup9", "RadioGroup10"}},
        {9, fKeys + reader +
                QStringList{"Edit1", "GroupBox3", "GroupBox15", "RadioGroup8", "RadioGroup5",
                            "RadioGroup6", "RadioGroup7", "RadioGroup9", "RadioGroup10"}},
        {10,
         {"RadioGroup8", "RadioGroup5", "RadioGroup9", "RadioGroup10", "RadioGroup1",
          "RadioGroup2"}},
    };
    for (const Case& c : cases) {
        const QStringList got = hiddenControls(c.profile);
        // Sets ignore order but also swallow duplicates, so a repeated name has to be caught by
        // comparing sizes first.
        EXPECT_EQ(got.size(), setOf(got).size()) << "profile " << c.profile << " repeats a name";
        EXPECT_EQ(setOf(got), setOf(c.hidden))
            << "profile " << c.profile << ": " << got.join(',').toStdString();
    }
}

TEST(Profiles, ControlsThatNoProfileHides) {
    const QStringList never = {"GroupBox2",   "Button2",     "Button3",   "GroupBox4",
                               "GroupBox14",  "RadioGroup4", "GroupBox5", "GroupBox6",
                               "GroupBox7",   "GroupBox8",   "GroupBox9", "RadioGroup11",
                               "RadioGroup13"};
    // The upper bound is inclusive because 10 is a real profile.
    for (int profile = 0; profile <= 10; ++profile)
        for (const QString& name : never)
            EXPECT_FALSE(hiddenControls(profile).contains(name)) << profile;
}

}  // namespace
}  // namespace zu
