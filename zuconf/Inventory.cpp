/*
 * Summarises connected terminals and prints the summary as CSV, as an aligned table or as JSON.
 * inventoryLine gathers the values once, and the three writers share its convention that a
 * negative length means the record was not read. Each writer then shows the missing values in its
 * own way: empty, a dash or null.
 */
#include "zuconf/Inventory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "protocol/TerminalContract.h"
#include "zuconf/FileFormat.h"
#include "zuconf/ShownFields.h"

namespace zu::conf {
namespace {

namespace rec = proto::record;

// Looks the field up by its first byte and gives the value as the screen words it, or an empty
// text if no shown field covers that position.
QString valueAt(const proto::RecordField& field, const RegConfig& record) {
    const ShownField* shown = fieldAt(field.position);
    return shown ? shownValue(*shown, record) : QString();
}

// Controls are escaped first, so a line break is already \x0a and cannot split the row; only
// commas and quotes call for quoting. The text a"b,c becomes "a""b,c".
QString csvField(const QString& value) {
    QString text = escapeControls(value);
    if (!text.contains(u',') && !text.contains(u'"')) return text;
    text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

QJsonValue orNull(const QString& value, bool known) {
    return known ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

}  // namespace

InventoryLine inventoryLine(const ConnectedTerminal& terminal,
                            const std::optional<RegConfig>& record) {
    InventoryLine line;
    line.terminal = terminal.number;
    line.slot = terminal.slot;
    line.address = QString::fromStdString(terminal.address);
    // Leaves length at -1, the mark that the writers test.
    if (!record) return line;
    line.display = valueAt(rec::kTipoDisplay, *record);
    line.keyboard = valueAt(rec::kTipoTeclado, *record);
    line.ssid = valueAt(rec::kSSID, *record);
    line.network = valueAt(rec::kTipoRede, *record);
    line.length = record->count();
    return line;
}

std::string inventoryCsv(const std::vector<InventoryLine>& lines) {
    QString out = QStringLiteral("terminal,slot,endereco,display,teclado,ssid,rede,tamanho\n");
    for (const InventoryLine& l : lines) {
        // Missing values still take their places, so a row keeps eight columns: terminal 7 in slot
        // 2 without a record ends in five commas after its address.
        const QStringList fields{
            QString::number(l.terminal), QString::number(l.slot),
            csvField(l.address),         csvField(l.display),
            csvField(l.keyboard),        csvField(l.ssid),
            csvField(l.network),         l.length >= 0 ? QString::number(l.length) : QString()};
        out += fields.join(u',') + u'\n';
    }
    return out.toStdString();
}

std::string inventoryTable(const std::vector<InventoryLine>& lines) {
    // The heading is a row like the others, so it counts towards the widths, and rows.front()
    // exists even with no terminals.
    std::vector<QStringList> rows{{QStringLiteral("terminal"), QStringLiteral("slot"),
                                   QStringLiteral("endereço"), QStringLiteral("display"),
                                   QStringLiteral("teclado"), QStringLiteral("SSID"),
                                   QStringLiteral("rede"), QStringLiteral("tamanho")}};
    for (const InventoryLine& l : lines) {
        const bool known = l.length >= 0;
        const auto orDash = [known](const QString& v) {
            return known ? escapeControls(v) : QStringLiteral("-");
        };
        // Cells are escaped before they are measured, so the widths fit what is printed. The SSID
        // is quoted so that an empty name or outer blanks can be seen, and a network called "-"
        // differs from a missing value.
        rows.push_back({QString::number(l.terminal), QString::number(l.slot),
                        escapeControls(l.address), orDash(l.display), orDash(l.keyboard),
                        known ? quoteText(l.ssid) : QStringLiteral("-"), orDash(l.network),
                        known ? QString::number(l.length) : QStringLiteral("-")});
    }
    std::vector<qsizetype> widths(rows.front().size(), 0);
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[size_t(i)] = std::max(widths[size_t(i)], row[i].size());
    QString out;
    for (const QStringList& row : rows) {
        QString line;
        // Two blanks separate the columns: "terminal" has 8 characters, so its column takes at
        // least 10. The padding after the last cell is trimmed below.
        for (qsizetype i = 0; i < row.size(); ++i)
            line += row[i].leftJustified(widths[size_t(i)] + 2);
        out += line.trimmed() + u'\n';
    }
    return out.toStdString();
}

std::string inventoryJson(const std::vector<InventoryLine>& lines) {
    QJsonArray array;
    for (const InventoryLine& l : lines) {
        const bool known = l.length >= 0;
        // Values go in without escapeControls, as the JSON writer does its own quoting and a
        // script should get the text itself. QJsonObject sorts its keys, so the order here is not
        // the order printed.
        array.append(QJsonObject{
            {QStringLiteral("terminal"), l.terminal},
            {QStringLiteral("slot"), l.slot},
            {QStringLiteral("endereco"), l.address},
            {QStringLiteral("display"), orNull(l.display, known)},
            {QStringLiteral("teclado"), orNull(l.keyboard, known)},
            {QStringLiteral("ssid"), orNull(l.ssid, known)},
            {QStringLiteral("rede"), orNull(l.network, known)},
            {QStringLiteral("tamanho"), known ? QJsonValue(l.length) : QJsonValue()},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace zu::conf
