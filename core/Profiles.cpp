/*
 * Maps the keyboard and link selections to a profile number, and that number to the names of the
 * controls to hide. A result of -1 from chooseProfile can go straight into hiddenControls: it
 * matches no rule and gives an empty list.
 */
#include "core/Profiles.h"

#include <initializer_list>

namespace zu {
namespace {

struct HideRule {
    QStringList controls;
    std::initializer_list<int> profiles;
};

bool inList(std::initializer_list<int> list, int value) {
    for (int v : list)
        if (v == value) return true;
    return false;
}

}  // namespace

int chooseProfile(int keyboardItem, int linkItem) {
    if (keyboardItem < 0 || keyboardItem > 4 || linkItem < 0 || linkItem > 2) return -1;
    if (linkItem == 2) return 10;
    // Link item 0 gives the odd profile of a pair, item 1 the even one: keyboard 3 gives 7 or 6.
    return 2 * keyboardItem + (linkItem == 0 ? 1 : 0);
}

QStringList hiddenControls(int profile) {
    static const HideRule rules[] = {
        {{"Edit1"}, {8, 9}},
        {{"Edit2", "Edit3", "Edit4", "Edit5"}, {0, 1, 4, 5, 6, 7, 8, 9}},
        {{"GroupBox3"}, {8, 9}},
        {{"GroupBox10", "GroupBox11", "GroupBox12", "GroupBox13"}, {0, 2, 4, 6, 8}},
        {{"RadioGroup12"}, {0, 2, 4, 6, 8}},
        {{"GroupBox15"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {{"RadioGroup3"}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {{"RadioGroup8"}, {0, 1, 2, 3, 8, 9, 10}},
        {{"RadioGroup14", "RadioGroup15", "RadioGroup16"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {{"RadioGroup5"}, {8, 9, 10}},
        {{"RadioGroup6", "RadioGroup7"}, {8, 9}},
        {{"RadioGroup9", "RadioGroup10"}, {8, 9, 10}},
        {{"RadioGroup1", "RadioGroup2"}, {10}},
    };
    QStringList hidden;
    // Rules add up, and no name stands in two of them, so the result has no duplicates.
    for (const HideRule& rule : rules)
        if (inList(rule.profiles, profile)) hidden += rule.controls;
    return hidden;
}

}  // namespace zu
