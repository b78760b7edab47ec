/*
 * Turns a saved terminal record into a text file that people can edit, and reads such a file back
 * with checks. Each screen field is written as a named value and again inside the hexadecimal
 * record, and reading uses that repetition to notice hand edits. Reading sorts the lines into
 * header, field lines and hexadecimal in one pass, then decodes the record, then compares the
 * field lines with it; the comparison needs the decoded bytes, so that order matters. Quoting
 * keeps a text field on one line, because the line is the unit of parsing.
 */
#include "zuconf/FileFormat.h"

#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <set>

#include "core/ConfigScreen.h"
#include "core/IntConv.h"
#include "core/UserError.h"
#include "protocol/TerminalContract.h"
#include "zuconf/RecordDiff.h"
#include "zuconf/ShownFields.h"

namespace zu::conf {
namespace {

const QString kFieldsSection = QStringLiteral("[campos]");
const QString kRecordSection = QStringLiteral("[registro]");
// Layout only: the reader drops blanks and joins the lines, so a file with another width still
// reads back.
constexpr int kBytesPerHexLine = 16;

// Writer and reader both ask this, so a field quoted on saving is unquoted on loading. The first
// control decides for the whole field, which must therefore have at least one.
bool isText(const ShownField& f) { return f.controls.front()->field->kind == FieldKind::Text; }

UserError lineError(int line, const QString& text) {
    return UserError(QStringLiteral("linha %1: %2").arg(line).arg(text));
}

// An empty optional means that the line has not been read yet; parseFile checks for that once the
// lines run out.
struct Header {
    std::optional<int> format;
    std::optional<int> length;
    int formatLine = 0;
};

// Signs are refused separately because toInt accepts them: "+5" and "-0" would otherwise pass a
// range of 0 to 255.
std::optional<int> wholeNumber(const QString& text, int min, int max) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok || v < min || v > max || text.startsWith(u'+') || text.startsWith(u'-'))
        return std::nullopt;
    return v;
}

bool isControl(char16_t u) { return u < 0x20 || (u >= 0x7F && u <= 0x9F); }

// Two hexadecimal digits are enough because callers pass only what isControl accepts, at most
// 0x9F. A line feed becomes \x0a.
void appendEscaped(QString& out, QChar c) {
    out += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QChar(u'0'));
}

}  // namespace

QString quoteText(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '"') {
            out += u'\\';
            out += c;
        } else if (isControl(u)) {
            appendEscaped(out, c);
        } else {
            out += c;
        }
    }
    return out + u'"';
}

// Leaves backslashes as they are, unlike quoteText, so the result is for display and cannot be
// reversed: a real line feed and a typed \x0a come out the same.
QString escapeControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (isControl(c.unicode()))
            appendEscaped(out, c);
        else
            out += c;
    }
    return out;
}

// Decodes before testing, because in UTF-8 the bytes 0x80 to 0x9F also occur inside ordinary
// letters: "É" is C3 89.
std::string escapeControls(const std::string& utf8) {
    return escapeControls(QString::fromUtf8(utf8)).toStdString();
}

// An empty optional means malformed, while a pair of quotes with nothing between them is a valid
// empty text. A quote inside must be escaped, and an escape quoteText does not know is refused.
std::optional<QString> unquoteText(const QString& quoted) {
    if (quoted.size() < 2 || !quoted.startsWith(u'"') || !quoted.endsWith(u'"')) return {};
    QString out;
    for (qsizetype i = 1; i + 1 < quoted.size(); ++i) {
        const QChar c = quoted[i];
        if (c == u'"') return {};
        if (c != u'\\') {
            out += c;
            continue;
        }
        // This backslash stands right before the closing quote and has nothing to escape: in
        // "abc\" with its quotes, i is 4 and the size is 6.
        if (i + 2 >= quoted.size()) return {};
        const QChar next = quoted[++i];
        if (next == u'\\' || next == u'"') {
            out += next;
        } else if (next == u'x' && i + 3 < quoted.size() && hexDigit(quoted[i + 1]) >= 0 &&
                   hexDigit(quoted[i + 2]) >= 0) {
            // Here i stands on the x, and the i + 3 bound above keeps both digits before the
            // closing quote. Any \xNN is taken, not just control characters: \x41 gives 4 * 16 + 1
            // = 65, "A".
            out += QChar(char16_t(hexDigit(quoted[i + 1]) * 16 + hexDigit(quoted[i + 2])));
            i += 2;
        } else {
            return {};
        }
    }
    return out;
}

QByteArray formatFile(const SavedConfig& config) {
    const RegConfig& record = config.record;
    QString out;
    out += QStringLiteral(
        "# Configuração de terminal salva pelo zuconf. Contém as chaves da rede sem fio e\n"
        "# a senha do administrador: guarde-a como guardaria as próprias senhas.\n");
    // Must come before the other keys, since readHeaderLine refuses anything else until it has
    // seen the format.
    out += QStringLiteral("formato: %1\n").arg(kFormatVersion);
    out += QStringLiteral("terminal: %1\n")
               .arg(config.terminal >= 0 ? QString::number(config.terminal) : QString());
    out += QStringLiteral("endereço: %1\n").arg(config.address);
    out += QStringLiteral("data: %1\n").arg(config.date);
    out += QStringLiteral("tamanho: %1\n").arg(record.count());
    if (config.secretsLeftOut)
        out += QStringLiteral(
            "# Modelo: sem a senha do administrador e as chaves da rede sem fio; cada terminal\n"
            "# gravado com ele mantém as suas.\n");
    out += u'\n' + kFieldsSection + u'\n';
    for (const ShownField& f : shownFields()) {
        if (config.secretsLeftOut && f.secret) continue;
        const QString value = shownValue(f, record);
        // The reader splits at the first ": ", so a value may contain that pair again but a field
        // name may not.
        out += f.name + QStringLiteral(": ") + (isText(f) ? quoteText(value) : value) + u'\n';
    }
    out += u'\n' + kRecordSection + u'\n';
    // Record positions count from 1. A length of 182 gives eleven full lines and a last one of 6
    // bytes.
    for (int p = 1; p <= record.count(); ++p) {
        const ShownField* f = fieldAt(p);
        // A byte that belongs to no shown field has a null f and is written as it is, even in a
        // template.
        const uint8_t byte = config.secretsLeftOut && f && f->secret ? 0 : record.byteAt(p);
        out += QStringLiteral("%1").arg(byte, 2, 16, QChar(u'0'));
        out += (p % kBytesPerHexLine == 0 || p == record.count()) ? u'\n' : u' ';
    }
    return out.toUtf8();
}

namespace {

// One line of the header, "key: value", before the sections.
void readHeaderLine(int n, const QString& line, Header& header, SavedConfig& config) {
    const qsizetype colon = line.indexOf(QStringLiteral(": "));
    const QString key = colon < 0 ? line.trimmed() : line.left(colon);
    const QString value = colon < 0 ? QString() : line.mid(colon + 2).trimmed();
    if (!header.format && key != QStringLiteral("formato"))
        throw lineError(n, QStringLiteral("não é um arquivo do zuconf (a primeira linha deve "
                                          "ser \"formato: %1\")")
                               .arg(kFormatVersion));
    if (key == QStringLiteral("formato")) {
        header.format = wholeNumber(value, 0, 1000000);
        // An empty optional also differs from the version, so a value that is not a number is
        // refused here too.
        if (header.format != kFormatVersion)
            throw lineError(n, QStringLiteral("formato de arquivo \"%1\" não suportado (este "
                                              "zuconf lê o formato %2)")
                                   .arg(escapeControls(value))
                                   .arg(kFormatVersion));
    } else if (key == QStringLiteral("terminal")) {
        // An empty value is how formatFile writes an unknown terminal; config.terminal then keeps
        // its -1.
        if (!value.isEmpty()) {
            const auto t = wholeNumber(value, 0, 255);
            if (!t) throw lineError(n, QStringLiteral("número de terminal inválido"));
            config.terminal = *t;
        }
    } else if (key == QStringLiteral("endereço")) {
        config.address = value;
    } else if (key == QStringLiteral("data")) {
        config.date = value;
    } else if (key == QStringLiteral("tamanho")) {
        header.length = wholeNumber(value, 0, 100000);
        if (!header.length || *header.length < proto::record::kMinSize ||
            *header.length > proto::record::kMaxSize)
            throw lineError(n, QStringLiteral("tamanho de registro \"%1\" fora de %2 a %3")
                                   .arg(escapeControls(value))
                                   .arg(proto::record::kMinSize)
                                   .arg(proto::record::kMaxSize));
    } else {
        throw lineError(n, QStringLiteral("linha desconhecida \"%1\"").arg(escapeControls(line)));
    }
}

// The [registro] part: hexadecimal pairs, blanks anywhere, exactly the header's length.
std::string decodeRecord(const QString& hex, int hexLine, int length) {
    std::string record;
    // The lines arrive joined with nothing between them, so a pair may even be split across two
    // lines.
    QString digits = hex;
    digits.remove(u' ').remove(u'\t');
    // The loop below reads two digits at a time; an odd count would take it past the end.
    if (digits.size() % 2 != 0)
        throw lineError(hexLine, QStringLiteral("registro em hexadecimal incompleto"));
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const int hi = hexDigit(digits[i]);
        const int lo = hexDigit(digits[i + 1]);
        // The error names the first bad character of the pair, but its line is that of the
        // [registro] title, as the joined text no longer knows its lines.
        if (hi < 0 || lo < 0)
            throw lineError(hexLine, QStringLiteral("registro com \"%1\", que não é hexadecimal")
                                         .arg(escapeControls(hi < 0 ? digits[i] : digits[i + 1])));
        record.push_back(char(hi * 16 + lo));
    }
    if (int(record.size()) != length)
        throw lineError(hexLine, QStringLiteral("o registro tem %1 bytes, mas \"tamanho\" diz %2")
                                     .arg(record.size())
                                     .arg(length));
    return record;
}

RegConfig copyOf(const RegConfig& record) {
    RegConfig copy;
    record.copyTo(copy);
    return copy;
}

// A field's value in a message: a text quoted (its control characters escaped), a secret
// masked whatever it holds.
QString inMessage(const ShownField& field, const QString& value) {
    if (field.secret) return kMasked;
    return isText(field) ? quoteText(value) : value;
}

UserError disagreement(int line, const ShownField& field, const QString& fieldValue,
                       const QString& recordValue) {
    // The three-argument form of arg fills the places in one pass, so a "%2" inside a field's
    // value is not taken for a place to fill.
    return lineError(
        line, QStringLiteral("o campo \"%1\" diz %2, mas o registro em hexadecimal "
                             "diz %3; use --prefer-fields ou --prefer-record para "
                             "dizer qual vale")
                  .arg(field.name, inMessage(field, fieldValue), inMessage(field, recordValue)));
}

// Each field line checked against the bytes; where they disagree, prefer decides. Without a
// line for any secret, the file is a template.
void applyFieldLines(const std::vector<std::pair<int, QString>>& fieldLines, SavedConfig& config,
                     FileSide prefer) {
    // Each line is compared with the bytes as they were in the file, not with a record already
    // changed by an earlier line.
    const RegConfig saved = copyOf(config.record);
    // Serves two ends: refusing a repeated field, and telling afterwards whether any secret had a
    // line.
    std::set<const ShownField*> seen;
    for (const auto& [n, line] : fieldLines) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        const QString name = colon < 0 ? line.trimmed() : line.left(colon);
        const ShownField* field = findShownField(name);
        if (!field)
            throw lineError(n,
                            QStringLiteral("campo desconhecido \"%1\"").arg(escapeControls(name)));
        if (!seen.insert(field).second)
            throw lineError(n, QStringLiteral("campo \"%1\" repetido").arg(name));
        QString value = colon < 0 ? QString() : line.mid(colon + 2);
        if (isText(*field)) {
            // Trimming removes blanks outside the quotes; those inside belong to the text and
            // stay.
            const auto unquoted = unquoteText(value.trimmed());
            if (!unquoted)
                throw lineError(
                    n, QStringLiteral("o texto de \"%1\" deve vir entre aspas duplas").arg(name));
            value = *unquoted;
        } else {
            value = value.trimmed();
        }
        const QString inRecord = shownValue(*field, saved);
        if (value == inRecord) continue;
        // Storing into a copy first validates the value and shows its usual form, with
        // config.record untouched. This happens before prefer is looked at, so an invalid value is
        // refused even when the record is to win.
        RegConfig probe = copyOf(saved);
        try {
            storeValue(*field, value, probe);
        } catch (const UserError& e) {
            throw lineError(n, e.text());
        }
        // The same value written another way ("02" for "2") is no disagreement.
        if (shownValue(*field, probe) == inRecord || prefer == FileSide::Record) continue;
        if (prefer == FileSide::None) throw disagreement(n, *field, value, inRecord);
        // Reached only with FileSide::Fields.
        storeValue(*field, value, config.record);
    }
    // One secret's line is enough to make the file a full one. With no field lines at all, none_of
    // is true and the file counts as a template.
    config.secretsLeftOut =
        std::none_of(seen.begin(), seen.end(), [](const ShownField* f) { return f->secret; });
}

}  // namespace

SavedConfig parseFile(const QByteArray& bytes, FileSide prefer) {
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(bytes);
    // The error state is known only after the conversion to QString on the line above.
    if (decode.hasError()) throw UserError(QStringLiteral("o arquivo não é texto UTF-8"));

    SavedConfig config;
    Header header;
    enum class Part { Header, Fields, Record } part = Part::Header;
    // Held back until the whole file is read, so the two sections may come in either order.
    std::vector<std::pair<int, QString>> fieldLines;
    QString hex;
    // Lines count from 1, so 0 means that no [registro] title was found.
    int hexLine = 0;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int n = int(i) + 1;
        QString line = lines[i];
        // Accepts files saved with CRLF line ends; a carriage return left in place would spoil the
        // comparison with the section titles.
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#')) continue;
        if (line == kFieldsSection || line == kRecordSection) {
            if (!header.format)
                throw lineError(n, QStringLiteral("falta a linha \"formato\" antes dela"));
            part = line == kFieldsSection ? Part::Fields : Part::Record;
            if (part == Part::Record) hexLine = n;
            continue;
        }
        if (part == Part::Record)
            hex += line;
        else if (part == Part::Fields)
            fieldLines.emplace_back(n, line);
        else
            readHeaderLine(n, line, header, config);
    }
    if (!header.format)
        throw UserError(QStringLiteral("não é um arquivo do zuconf (falta a linha \"formato\")"));
    if (!header.length) throw UserError(QStringLiteral("falta a linha \"tamanho\""));
    if (hexLine == 0) throw UserError(QStringLiteral("falta a parte [registro]"));

    config.record.append(decodeRecord(hex, hexLine, *header.length));
    applyFieldLines(fieldLines, config, prefer);
    return config;
}

}  // namespace zu::conf
