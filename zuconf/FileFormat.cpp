#include "zuconf/FileFormat.h"

#include <QStringDecoder>
#include <QStringList>
#include <set>

#include "core/ConfigScreen.h"
#include "core/IntConv.h"
#include "core/UserError.h"
#include "protocol/TerminalContract.h"
#include "zuconf/ShownFields.h"

namespace zu::conf {
namespace {

const QString kFieldsSection = QStringLiteral("[campos]");
const QString kRecordSection = QStringLiteral("[registro]");
constexpr int kBytesPerHexLine = 16;

bool isText(const ShownField& f) { return f.controls.front()->field->kind == FieldKind::Text; }

UserError lineError(int line, const QString& text) {
    return UserError(QStringLiteral("linha %1: %2").arg(line).arg(text));
}

struct Header {
    std::optional<int> format;
    std::optional<int> length;
    int formatLine = 0;
};

std::optional<int> wholeNumber(const QString& text, int min, int max) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok || v < min || v > max || text.startsWith(u'+') || text.startsWith(u'-'))
        return std::nullopt;
    return v;
}

}  // namespace

QString quoteText(const QString& text) {
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '"') {
            out += u'\\';
            out += c;
        } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QChar(u'0'));
        } else {
            out += c;
        }
    }
    return out + u'"';
}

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
        if (i + 2 >= quoted.size()) return {};
        const QChar next = quoted[++i];
        if (next == u'\\' || next == u'"') {
            out += next;
        } else if (next == u'x' && i + 3 < quoted.size() && hexDigit(quoted[i + 1]) >= 0 &&
                   hexDigit(quoted[i + 2]) >= 0) {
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
    out += QStringLiteral("formato: %1\n").arg(kFormatVersion);
    out += QStringLiteral("terminal: %1\n")
               .arg(config.terminal >= 0 ? QString::number(config.terminal) : QString());
    out += QStringLiteral("endereço: %1\n").arg(config.address);
    out += QStringLiteral("data: %1\n").arg(config.date);
    out += QStringLiteral("tamanho: %1\n").arg(record.count());
    out += u'\n' + kFieldsSection + u'\n';
    for (const ShownField& f : shownFields()) {
        const QString value = shownValue(f, record);
        out += f.name + QStringLiteral(": ") + (isText(f) ? quoteText(value) : value) + u'\n';
    }
    out += u'\n' + kRecordSection + u'\n';
    for (int p = 1; p <= record.count(); ++p) {
        out += QStringLiteral("%1").arg(record.byteAt(p), 2, 16, QChar(u'0'));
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
        if (header.format != kFormatVersion)
            throw lineError(n, QStringLiteral("formato de arquivo \"%1\" não suportado (este "
                                              "zuconf lê o formato %2)")
                                   .arg(value)
                                   .arg(kFormatVersion));
    } else if (key == QStringLiteral("terminal")) {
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
                                   .arg(value)
                                   .arg(proto::record::kMinSize)
                                   .arg(proto::record::kMaxSize));
    } else {
        throw lineError(n, QStringLiteral("linha desconhecida \"%1\"").arg(line));
    }
}

// The [registro] part: hexadecimal pairs, blanks anywhere, exactly the header's length.
std::string decodeRecord(const QString& hex, int hexLine, int length) {
    std::string record;
    QString digits = hex;
    digits.remove(u' ').remove(u'\t');
    if (digits.size() % 2 != 0)
        throw lineError(hexLine, QStringLiteral("registro em hexadecimal incompleto"));
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const int hi = hexDigit(digits[i]);
        const int lo = hexDigit(digits[i + 1]);
        if (hi < 0 || lo < 0)
            throw lineError(hexLine, QStringLiteral("registro com \"%1\", que não é hexadecimal")
                                         .arg(hi < 0 ? digits[i] : digits[i + 1]));
        record.push_back(char(hi * 16 + lo));
    }
    if (int(record.size()) != length)
        throw lineError(hexLine, QStringLiteral("o registro tem %1 bytes, mas \"tamanho\" diz %2")
                                     .arg(record.size())
                                     .arg(length));
    return record;
}

// Fields changed by hand go over the record; the others are what it already holds.
void applyFieldLines(const std::vector<std::pair<int, QString>>& fieldLines, SavedConfig& config) {
    const RegConfig saved = [&] {
        RegConfig copy;
        config.record.copyTo(copy);
        return copy;
    }();
    std::set<const ShownField*> seen;
    for (const auto& [n, line] : fieldLines) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        const QString name = colon < 0 ? line.trimmed() : line.left(colon);
        const ShownField* field = findShownField(name);
        if (!field) throw lineError(n, QStringLiteral("campo desconhecido \"%1\"").arg(name));
        if (!seen.insert(field).second)
            throw lineError(n, QStringLiteral("campo \"%1\" repetido").arg(name));
        QString value = colon < 0 ? QString() : line.mid(colon + 2);
        if (isText(*field)) {
            const auto unquoted = unquoteText(value.trimmed());
            if (!unquoted)
                throw lineError(
                    n, QStringLiteral("o texto de \"%1\" deve vir entre aspas duplas").arg(name));
            value = *unquoted;
        } else {
            value = value.trimmed();
        }
        if (value == shownValue(*field, saved)) continue;
        try {
            storeValue(*field, value, config.record);
        } catch (const UserError& e) {
            throw lineError(n, e.text());
        }
    }
}

}  // namespace

SavedConfig parseFile(const QByteArray& bytes) {
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(bytes);
    if (decode.hasError()) throw UserError(QStringLiteral("o arquivo não é texto UTF-8"));

    SavedConfig config;
    Header header;
    enum class Part { Header, Fields, Record } part = Part::Header;
    std::vector<std::pair<int, QString>> fieldLines;
    QString hex;
    int hexLine = 0;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int n = int(i) + 1;
        QString line = lines[i];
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
    applyFieldLines(fieldLines, config);
    return config;
}

}  // namespace zu::conf
