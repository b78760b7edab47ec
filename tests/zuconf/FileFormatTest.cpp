// The file: what it holds, that it gives back the record byte for byte, that a field changed by
// hand takes effect the way the screen's save stores it, and that a bad file is refused.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cctype>
#include <functional>

#include "core/UserError.h"
#include "tests/zuconf/Records.h"
#include "zuconf/FileFormat.h"

namespace zu::conf {
namespace {

using test::recordOf;
using test::sampleRecord;

// Only the record varies between callers. The terminal, address and date stay fixed because tests
// look for them as literal lines in the formatted file, so changing one here means changing those
// strings too.
SavedConfig sample(const std::string& record = sampleRecord()) {
    SavedConfig c;
    c.terminal = 7;
    c.address = "192.168.0.7";
    c.date = "2026-03-01T10:00:00-03:00";
    c.record = recordOf(record);
    return c;
}

// Decoding to QString lets tests edit the file as characters, accented field names included. They
// go back through toUtf8() before parsing.
QString text(const SavedConfig& c) { return QString::fromUtf8(formatFile(c)); }

// Each expected string is searched for on its own, so the order of the lines is not checked. The
// last entry is a run of bytes from the hexadecimal part; the others are text lines, with their
// newline included so that a longer value would not match.
TEST(FileFormat, HoldsTheHeaderEveryFieldByNameAndTheRecord) {
    const QString file = text(sample());
    for (const char* line :
         {"formato: 1\n", "terminal: 7\n", "endereço: 192.168.0.7\n",
          "data: 2026-03-01T10:00:00-03:00\n", "tamanho: 255\n", "Tipo  De Teclado: 20 teclas\n",
          "Tipo De Display: 40x2\n", "Velocidade Serail 2: 115200\n", "MAC: 2:5A:55:0:0:7\n",
          "IP Terminal: 192.168.0.7\n", "Teclas de função: 128 129 130 131 132\n", "Porta: 1001\n",
          "Senha Adm.: 12345\n", "WPA/WPA2: \"wpa-key!9\"\n",
          "SSID - Nome da Rede Wireless: \"Ofiçina \\\"A\\\"\"\n",
          "Criptografia - Tipo de Senha da Rede Wireless: WPA/WPA2\n", "a2 a3 00"})
        EXPECT_TRUE(file.contains(QString::fromUtf8(line))) << line;
}

TEST(FileFormat, GivesBackEveryByteOfRecordsOfEachLength) {
    // 182 and 255 are the ends of the range the parser accepts, as the "fora de 182 a 255" rows
    // below show; 183 sits just inside the lower end.
    for (int length : {182, 183, 200, 255}) {
        // Cutting from the end keeps the offsets of the earlier fields. The three keys end at
        // offset 178, so even the shortest record still holds them whole.
        const std::string record = sampleRecord().substr(0, size_t(length));
        const SavedConfig back = parseFile(formatFile(sample(record)));
        EXPECT_EQ(back.record.content(), record) << length;
        EXPECT_EQ(back.terminal, 7);
        EXPECT_EQ(back.address, "192.168.0.7");
    }
}

// Bytes the screen would not bring back as they are (a key code other than its two choices, a
// byte past a radio group's last item, bytes after a text's end) survive the file unchanged.
TEST(FileFormat, KeepsBytesTheScreenWouldRewrite) {
    // No FileSide is passed when this file is parsed, so the lines written for these odd bytes
    // must also agree with the bytes themselves. The SSID starts at offset 47, which makes index
    // 60 its fourteenth byte.
    std::string record = sampleRecord();
    record[5] = char(100);  // Codigo Backspace: neither 8 nor 127
    record[1] = char(9);    // Tipo De Display: past "20x4"
    record[60] = 'x';       // inside SSID, after its terminating zero
    EXPECT_EQ(parseFile(formatFile(sample(record))).record.content(), record);
}

TEST(FileFormat, AFieldChangedByHandIsStoredAsTheScreenStoresIt) {
    QString file = text(sample());
    file.replace("Porta: 1001", "Porta: 2002");
    // After C++ escaping, the file holds two backslashes here, which the quoted form reads back as
    // the single one in the expected key.
    file.replace("\"wpa-key!9\"", "\"nova\\\\chave\"");
    file.replace("Tipo De Display: 40x2", "Tipo De Display: 20x4");
    file.replace("MAC: 2:5A:55:0:0:7", "MAC: 2:5A:55:0:0:FE");
    // The edits touch only the field lines and leave the old bytes under [registro]. Without
    // FileSide::Fields the parser would refuse the file for the disagreement.
    const RegConfig back = parseFile(file.toUtf8(), FileSide::Fields).record;

    std::string expected = sampleRecord();
    // The port is stored low byte first: 2002 is 7 * 256 + 210, so offset 23 gets 210 and offset
    // 24 gets 7.
    expected[23] = char(2002 % 256);
    expected[24] = char(2002 / 256);
    // The byte is the item's position counted from 0 in 16x2, 40x2, 20x4, so 20x4 is stored as 2.
    expected[1] = 2;
    // The MAC takes one byte per part at offsets 25 to 30, right after the port, so its last part
    // lands here.
    expected[30] = char(0xFE);
    const std::string key = "nova\\chave";
    // The WPA key has a fixed slot of 64 bytes. The new key takes 10 and the other 54 must be
    // zero, so that nothing of an earlier, longer key could remain.
    expected.replace(115, 64, key + std::string(64 - key.size(), '\0'));
    EXPECT_EQ(back.content(), expected);
}

// The file with one byte of its [registro] part changed, its field lines left as they were.
QString withByte(const QString& file, int position, uint8_t value) {
    // 11 is the length of the marker with its newline, so start is the first hexadecimal digit.
    // The marker must be present, since indexOf gives -1 otherwise.
    const qsizetype start = file.indexOf(QStringLiteral("[registro]\n")) + 11;
    QStringList bytes =
        file.mid(start).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Positions count from 1, so 48 changes index 47. The value is written as two lower-case
    // digits, for example 'X' as 58.
    bytes[position - 1] = QStringLiteral("%1").arg(value, 2, 16, QChar(u'0'));
    QString out = file.left(start);
    // Rows hold 16 bytes, and the last byte also ends its row: 255 bytes make 15 full rows and one
    // of 15.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out += bytes[i] + ((i + 1) % 16 == 0 || i + 1 == bytes.size() ? u'\n' : u' ');
    return out;
}

// A byte changed under [registro] with its field's line left as it was (or the other way round):
// the file cannot say which was meant, so it is refused naming the field, its line and both
// values, secrets masked, unless told which side wins.
TEST(FileFormat, FieldLinesAndBytesThatDisagreeAreRefusedUnlessToldWhichWins) {
    const struct {
        const char* what;
        std::function<void(QString&)> edit;
        const char* message;     // the refusal, after "linha N: "
        std::string fieldsWin;   // the record with the field's line stored
        std::string recordWins;  // the record with the bytes kept
    } cases[] = {
        {"first SSID byte edited in the hex", [](QString& f) { f = withByte(f, 48, 'X'); },
         "o campo \"SSID - Nome da Rede Wireless\" diz \"Ofiçina \\\"A\\\"\", mas o registro em "
         "hexadecimal diz \"Xfiçina \\\"A\\\"\"",
         sampleRecord(),
         [] {
             std::string r = sampleRecord();
             r[47] = 'X';
             return r;
         }()},
        {"port edited in the field line",
         [](QString& f) { f.replace("Porta: 1001", "Porta: 1002"); },
         "o campo \"Porta\" diz 1002, mas o registro em hexadecimal diz 1001",
         [] {
             std::string r = sampleRecord();
             // 1002 is 3 * 256 + 234. The high byte is already 3 for 1001, so only the low byte
             // differs.
             r[23] = char(234);
             return r;
         }(),
         sampleRecord()},
        {"WPA key edited in the hex", [](QString& f) { f = withByte(f, 117, 'q'); },
         "o campo \"WPA/WPA2\" diz ********, mas o registro em hexadecimal diz ********",
         sampleRecord(),
         [] {
             std::string r = sampleRecord();
             // Position 117 is index 116, the second byte of the key that starts at 115, so the
             // bytes now spell "wqa-key!9" while the line still says "wpa-key!9".
             r[116] = 'q';
             return r;
         }()},
    };
    for (const auto& c : cases) {
        QString file = text(sample());
        const QString before = file;
        c.edit(file);
        // An edit that finds nothing to replace would leave a valid file, and the refusal expected
        // below would then fail for a misleading reason.
        ASSERT_NE(file, before) << c.what;
        try {
            parseFile(file.toUtf8());
            // ADD_FAILURE does not leave the test, so the two parses with a chosen side still run
            // after a wrong acceptance.
            ADD_FAILURE() << "accepted: " << c.what;
        } catch (const UserError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("linha "))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QStringLiteral("--prefer-fields"))) << c.what;
            // Both spellings are looked for because the refusal reports two values: the line holds
            // "wpa-key" and the edited bytes hold "wqa-key".
            EXPECT_FALSE(e.text().contains(QStringLiteral("wpa-key")) ||
                         e.text().contains(QStringLiteral("wqa-key")))
                << e.text().toStdString();
        }
        // The same edited file is parsed once per side, which shows that the choice alone decides
        // the record.
        EXPECT_EQ(parseFile(file.toUtf8(), FileSide::Fields).record.content(), c.fieldsWin)
            << c.what;
        EXPECT_EQ(parseFile(file.toUtf8(), FileSide::Record).record.content(), c.recordWins)
            << c.what;
    }
}

// A field's line written another way than the file writes it, but storing the same bytes, is
// no disagreement.
TEST(FileFormat, AValueWrittenAnotherWayAgreesWithTheBytes) {
    QString file = text(sample());
    file.replace("MAC: 2:5A:55:0:0:7", "MAC: 02:5a:55:00:00:07");
    file.replace("Porta: 1001", "Porta:   1001  ");
    // The parse gets no FileSide, so it succeeds only if values are compared by what they store:
    // 02 and 2, or 5a and 5A, give the same byte.
    EXPECT_EQ(parseFile(file.toUtf8()).record.content(), sampleRecord());
}

// A template holds neither the password nor the keys, lines or bytes, and adds no line that an
// older zuconf would not read; a file is a template only when all the secrets are left out.
TEST(FileFormat, ATemplateLeavesTheSecretsOut) {
    SavedConfig config = sample();
    // Only the flag changes; the record handed to formatFile still contains the password and keys,
    // so leaving them out is the formatter's work.
    config.secretsLeftOut = true;
    const QString file = text(config);
    // The last entry is "wpa-" in hexadecimal, the start of the sample key, so the bytes are
    // checked as well as the lines.
    for (const char* line : {"Senha Adm.:", "WPA/WPA2:", "WEP64:", "WEP128:", "77 70 61 2d"})
        EXPECT_FALSE(file.contains(QString::fromUtf8(line))) << line;
    // Parsing without a FileSide also shows that a missing field line does not count as a
    // disagreement with the bytes.
    const SavedConfig back = parseFile(file.toUtf8());
    EXPECT_TRUE(back.secretsLeftOut);
    std::string expected = sampleRecord();
    expected[21] = expected[22] = 0;                    // Senha Adm.
    // Offsets 79 to 178: the two WEP keys share the first 36 bytes and the WPA key fills the 64
    // from 115.
    expected.replace(79, 100, std::string(100, '\0'));  // the three keys
    EXPECT_EQ(back.record.content(), expected);
    for (const QString& line : file.split(u'\n')) {
        // Only the header is checked, up to the first section marker. Before it, a line must be
        // blank, a comment starting with #, or one of the five known keys.
        if (line.startsWith(u'[')) break;
        EXPECT_TRUE(
            line.isEmpty() || line.startsWith(u'#') ||
            QRegularExpression(QStringLiteral("^(formato|terminal|endereço|data|tamanho): "))
                .match(line)
                .hasMatch())
            << line.toStdString();
    }

    QString partial = text(sample());
    // The colon and space in the pattern keep it off the Criptografia line, which ends in
    // "WPA/WPA2". The other secrets keep their lines, so the file must not be taken for a
    // template.
    partial.remove(QRegularExpression(QStringLiteral("WPA/WPA2: [^\n]*\n")));
    EXPECT_FALSE(parseFile(partial.toUtf8()).secretsLeftOut);
    EXPECT_FALSE(parseFile(text(sample()).toUtf8()).secretsLeftOut);
}

// One row of the table. damage is a std::function so that a row can use either the capturing
// lambda from replacing() or one written in place.
struct BadFile {
    const char* what;
    std::function<void(QString&)> damage;
    const char* message;  // part of the error text
};

class BadFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFiles, AreRefusedWithAClearMessage) {
    QString file = text(sample());
    // A failed ASSERT inside damage leaves only that lambda. The test goes on with an unchanged
    // file and then also reports it as accepted.
    GetParam().damage(file);
    try {
        parseFile(file.toUtf8());
        FAIL() << "accepted: " << GetParam().what;
    } catch (const UserError& e) {
        EXPECT_TRUE(e.text().contains(QString::fromUtf8(GetParam().message)))
            << e.text().toStdString();
    }
}

// The lambda keeps the bare pointers, so both arguments must outlive the test run, as string
// literals do. It must return void because ASSERT_TRUE uses a plain return.
auto replacing(const char* from, const char* to) {
    return [from, to](QString& f) {
        ASSERT_TRUE(f.contains(QString::fromUtf8(from))) << from;
        // This replaces every occurrence, so the text must be specific: the "IP Terminal" rows
        // include the field name, because the same address also stands in the header's "endereço"
        // line.
        f.replace(QString::fromUtf8(from), QString::fromUtf8(to));
    };
}

// Each row breaks one thing in a valid file. In the rows with a bad field value the bytes still
// hold the old one, so the expected texts also require the invalid value to be reported rather
// than the disagreement.
INSTANTIATE_TEST_SUITE_P(
    Table, BadFiles,
    ::testing::Values(
        BadFile{"format version 2", replacing("formato: 1", "formato: 2"),
                "formato de arquivo \"2\" não suportado"},
        BadFile{"no format line", replacing("formato: 1\n", ""), "não é um arquivo do zuconf"},
        BadFile{"another program's file", [](QString& f) { f = "[section]\nkey=value\n"; },
                "não é um arquivo do zuconf"},
        BadFile{"length 300", replacing("tamanho: 255", "tamanho: 300"), "fora de 182 a 255"},
        BadFile{"length 100", replacing("tamanho: 255", "tamanho: 100"), "fora de 182 a 255"},
        BadFile{"length not that of the record", replacing("tamanho: 255", "tamanho: 254"),
                "o registro tem 255 bytes, mas \"tamanho\" diz 254"},
        BadFile{"record cut short", [](QString& f) { f.chop(40); }, "o registro tem"},
        BadFile{"hex that does not parse", replacing("a2 a3 00", "a2 g3 00"),
                "\"g\", que não é hexadecimal"},
        BadFile{"half a byte", replacing("a2 a3 00", "a2 a3 0"), "incompleto"},
        BadFile{"no record", [](QString& f) { f.truncate(f.indexOf("[registro]")); },
                "falta a parte [registro]"},
        BadFile{"port out of range", replacing("Porta: 1001", "Porta: 70000"),
                "\"70000\" inválido para \"Porta\""},
        BadFile{"octet out of range",
                replacing("IP Terminal: 192.168.0.7", "IP Terminal: 192.168.0.256"),
                "inválido para \"IP Terminal\""},
        BadFile{"three octets", replacing("IP Terminal: 192.168.0.7", "IP Terminal: 192.168.0"),
                "4 partes"},
        BadFile{"MAC not hexadecimal", replacing("MAC: 2:5A:55:0:0:7", "MAC: 2:5A:55:0:0:7G"),
                "inválido para \"MAC\""},
        BadFile{"unknown item", replacing("Tipo De Display: 40x2", "Tipo De Display: 80x25"),
                "um de: 16x2, 40x2, 20x4"},
        BadFile{
            "text too long",
            replacing("\"wpa-key!9\"",
                      "\"0123456789012345678901234567890123456789012345678901234567890123456789\""),
            "no máximo 64 caracteres"},
        BadFile{"text a terminal cannot hold", replacing("\"wpa-key!9\"", "\"chave→\""),
                "caracteres que o terminal não guarda"},
        BadFile{"text without quotes", replacing("\"wpa-key!9\"", "wpa-key!9"),
                "entre aspas duplas"},
        BadFile{"unknown field", replacing("Porta: 1001", "Porto: 1001"),
                "campo desconhecido \"Porto\""},
        BadFile{"field twice", replacing("Porta: 1001", "Porta: 1001\nPorta: 1001"),
                "campo \"Porta\" repetido"},
        BadFile{"terminal number 300", replacing("terminal: 7", "terminal: 300"),
                "número de terminal inválido"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them
        // unique, so two descriptions must not differ in punctuation alone. "half a byte" becomes
        // half_a_byte.
        std::string name = info.param.what;
        // isalnum is undefined for negative values other than EOF, which a plain char can hold for
        // non-ASCII text, hence the cast.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// The message of a bad secret names the field and never repeats what was typed.
TEST(FileFormat, ABadSecretIsRefusedWithoutRepeatingIt) {
    // typed is the part of the input that must not show up in the error. For the long key it is
    // just the beginning, so a message quoting a shortened value would be caught too.
    const struct {
        const char* from;
        const char* to;
        const char* typed;
        const char* message;
    } cases[] = {
        {"\"wpa-key!9\"", "\"segredo-muito-longo-0123456789012345678901234567890123456789012345\"",
         "segredo-muito-longo", "valor inválido para \"WPA/WPA2\" (no máximo 64 caracteres)"},
        {"\"wpa-key!9\"", "\"segredo→\"", "segredo",
         "valor inválido para \"WPA/WPA2\" (caracteres que o terminal não guarda)"},
        {"Senha Adm.: 12345", "Senha Adm.: 98765432109", "98765432109",
         "valor inválido para \"Senha Adm.\""},
    };
    for (const auto& c : cases) {
        QString file = text(sample());
        ASSERT_TRUE(file.contains(QString::fromUtf8(c.from))) << c.from;
        file.replace(QString::fromUtf8(c.from), QString::fromUtf8(c.to));
        try {
            parseFile(file.toUtf8());
            ADD_FAILURE() << "accepted: " << c.to;
        } catch (const UserError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.message))) << e.text().toStdString();
            EXPECT_FALSE(e.text().contains(QString::fromUtf8(c.typed))) << e.text().toStdString();
        }
    }
}

// A file can hold anything; what its errors repeat reaches the technician's terminal with the
// control characters escaped, so that the file cannot move the cursor or change colours.
TEST(FileFormat, ErrorsRepeatNoControlCharacterOfTheFile) {
    // The first sequence sets a terminal's window title and the second clears its screen, so
    // between them they hold both ESC and BEL.
    const char* const esc = "\x1b]0;owned\x07\x1b[2J";
    const struct {
        const char* from;
        std::string to;
    } cases[] = {
        {"Porta: 1001", std::string("Porta: 1001") + esc},
        {"Porta: 1001", std::string("Port") + esc + ": 1001"},
        {"formato: 1", std::string("formato: 1") + esc},
        {"tamanho: 255", std::string("tamanho: 2") + esc},
        {"data: ", std::string("dat") + esc + ": "},
        {"a2 a3 00", "a2 a\x1b 00"},
        {"Tipo De Display: 40x2", std::string("Tipo De Display: 40x2") + esc},
    };
    for (const auto& c : cases) {
        QString file = text(sample());
        ASSERT_TRUE(file.contains(QString::fromUtf8(c.from))) << c.from;
        file.replace(QString::fromUtf8(c.from), QString::fromStdString(c.to));
        try {
            parseFile(file.toUtf8());
            ADD_FAILURE() << "accepted: " << c.to;
        } catch (const UserError& e) {
            const QString& message = e.text();
            // Newlines fall below 0x20 as well, so the message has to be a single line.
            EXPECT_FALSE(std::any_of(message.begin(), message.end(), [](QChar ch) {
                return ch.unicode() < 0x20;
            })) << message.toStdString();
            // Requiring the escaped form proves that the message did quote the damaged text, and
            // did not pass merely by leaving it out.
            EXPECT_TRUE(message.contains(QStringLiteral("\\x1b"))) << message.toStdString();
        }
    }
    // The tab and U+0085 become two-digit escapes while ç stays, so characters above ASCII are not
    // escaped wholesale.
    EXPECT_EQ(escapeControls(QString::fromUtf8("a\x1b[1mb\tç\u0085")),
              QStringLiteral("a\\x1b[1mb\\x09ç\\x85"));
}

TEST(FileFormat, BytesThatAreNotUtf8AreRefused) {
    QByteArray file = formatFile(sample());
    // The byte 0xFF cannot occur in UTF-8. It is put into the QByteArray directly, because
    // decoding to QString would turn it into a valid replacement character.
    file.replace("Porta: 1001", "Porta: 1001\xff");
    EXPECT_THROW(parseFile(file), UserError);
}

TEST(FileFormat, QuotedTextsComeBackAsTheyWere) {
    for (const QString& t : {QString(), QStringLiteral("a\"b\\c"), QStringLiteral("tab\there"),
                             QString(QChar(0x81)), QStringLiteral("ação")}) {
        // The result is optional, so an empty text that was quoted stays distinct from input that
        // is not a quoted text.
        const auto back = unquoteText(quoteText(t));
        ASSERT_TRUE(back.has_value()) << t.toStdString();
        EXPECT_EQ(*back, t);
    }
    // In order: nothing, a lone quote, no quotes, a bare quote inside, a closing quote that is
    // escaped, an unknown escape, and \x with one digit instead of two.
    for (const char* bad : {"", "\"", "abc", "\"a\"b\"", "\"a\\\"", "\"\\q\"", "\"\\x4\""})
        EXPECT_FALSE(unquoteText(QString::fromUtf8(bad)).has_value()) << bad;
}

}  // namespace
}  // namespace zu::conf
