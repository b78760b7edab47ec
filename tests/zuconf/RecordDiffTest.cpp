// Differences field by field, the secrets masked, and the record a terminal gets when it keeps
// its identity.
#include <gtest/gtest.h>

#include "tests/zuconf/Records.h"
#include "zuconf/Identity.h"
#include "zuconf/RecordDiff.h"

namespace zu::conf {
namespace {

using test::recordOf;
using test::sampleRecord;

std::string joined(const std::vector<Difference>& diffs) {
    std::string out;
    for (const Difference& d : diffs)
        out += d.name.toStdString() + ": " + d.before.toStdString() + " -> " +
               d.after.toStdString() + "\n";
    return out;
}

TEST(RecordDiff, EqualRecordsHaveNoDifference) {
    EXPECT_TRUE(differences(recordOf(sampleRecord()), recordOf(sampleRecord()), false).empty());
}

TEST(RecordDiff, ListsOnlyWhatDiffersByTheScreensNames) {
    std::string b = sampleRecord();
    b[34] = 8;            // IP Terminal's last octet
    b[13] = 2;            // Velocidade Serial 1: 4800
    b[16] = char(0x00);   // a reserved byte
    b[219] = char(0x00);  // the tail
    b[5] = char(100);     // Codigo Backspace: any code but 8 is shown as "127"
    const std::string diff = joined(differences(recordOf(sampleRecord()), recordOf(b), false));
    EXPECT_EQ(diff,
              "Codigo Backspace: 8 -> 127\n"
              "Velocidade Serial 1: 9600 -> 4800\n"
              "IP Terminal: 192.168.0.7 -> 192.168.0.8\n"
              "byte 17 (fora da tela): A2 -> 00\n"
              "byte 220 (fora da tela): DC -> 00\n");
}

TEST(RecordDiff, ABytesChangeTheScreenDoesNotShowIsStillADifference) {
    std::string a = sampleRecord(), b = sampleRecord();
    a[5] = char(127);
    b[5] = char(100);  // both shown as "127"
    EXPECT_EQ(joined(differences(recordOf(a), recordOf(b), false)),
              "byte 6 (Codigo Backspace): 7F -> 64\n");
}

TEST(RecordDiff, TheLengthIsADifference) {
    const std::string a = sampleRecord();
    EXPECT_EQ(joined(differences(recordOf(a), recordOf(a.substr(0, 183)), false)),
              "tamanho do registro: 255 -> 183\n");
}

TEST(RecordDiff, SecretsAreMaskedUnlessAskedFor) {
    std::string b = sampleRecord();
    b[115] = 'W';  // the WPA key
    b[21] = 0;     // the administrator number
    b[79] = 'k';   // a WEP64 key where there was none
    b[100] = 'Z';  // inside the empty WEP128 key, after its end: the screen shows no change
    const auto masked = differences(recordOf(sampleRecord()), recordOf(b), false);
    EXPECT_EQ(joined(masked),
              "Senha Adm.: ******** -> ********\n"
              "WEP64: \"\" -> ********\n"
              "WPA/WPA2: ******** -> ********\n"
              "byte 101 (WEP128): ******** -> ********\n");
    const std::string shown = joined(differences(recordOf(sampleRecord()), recordOf(b), true));
    EXPECT_NE(shown.find("\"wpa-key!9\" -> \"Wpa-key!9\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("Senha Adm.: 12345 -> 12288"), std::string::npos) << shown;
}

TEST(RecordDiff, DescribeMasksSecretsButNotEmptyKeys) {
    std::string r = sampleRecord();
    for (const FieldLine& line : describe(recordOf(r), false)) {
        const std::string v = line.value.toStdString();
        EXPECT_EQ(v.find("wpa-key"), std::string::npos);
        EXPECT_EQ(v.find("12345"), std::string::npos);
        if (line.name == "WEP64") {
            EXPECT_EQ(v, "\"\"");
        }
        if (line.name == "WPA/WPA2") {
            EXPECT_EQ(v, kMasked.toStdString());
        }
    }
}

TEST(Identity, NamesTheFieldsOfOneDevice) {
    EXPECT_EQ(identityFieldNames(),
              (QStringList{"Tipo  De Teclado", "Tipo De Display", "MAC", "IP Terminal"}));
}

TEST(Identity, TheTargetKeepsItsOwnFieldsAndTakesTheRest) {
    std::string source = sampleRecord(7);
    source.replace(47, 6, "Loja 1");
    source[16] = 0x11;  // reserved bytes and tail of the source: not the target's
    source[250] = 0x22;
    std::string target = sampleRecord(9).substr(0, 183);
    target[0] = 3;  // a QWERTY keyboard
    target[1] = 2;  // a 20x4 display
    target[23] = 5;

    const RegConfig merged = keepIdentity(recordOf(source), recordOf(target));
    std::string expected = source.substr(0, 183);
    for (int p : {1, 2, 17})  // keyboard, display, a reserved byte
        expected[size_t(p - 1)] = target[size_t(p - 1)];
    for (int p = 26; p < 36; ++p) expected[size_t(p - 1)] = target[size_t(p - 1)];  // MAC, IP
    EXPECT_EQ(merged.content(), expected);
    EXPECT_EQ(merged.count(), 183);
}

}  // namespace
}  // namespace zu::conf
