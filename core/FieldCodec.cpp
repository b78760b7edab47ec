/*
 * Converts single configuration fields between the record's bytes and the text or item index of a
 * control. Reads and writes come in pairs sharing one byte layout. Numeric writes convert the text
 * first, so a bad number throws before the record changes.
 */
#include "core/FieldCodec.h"

#include "core/IntConv.h"
#include "core/Win1252.h"

namespace zu {

int readItem(const RegConfig& record, int position) { return record.byteAt(position); }

void writeItem(RegConfig& record, int position, int itemIndex) {
    record.setByteAt(position, static_cast<uint8_t>(itemIndex));
}

int readTwoCode(const RegConfig& record, int position, uint8_t firstCode) {
    return record.byteAt(position) == firstCode ? 0 : 1;
}

void writeTwoCode(RegConfig& record, int position, uint8_t firstCode, int itemIndex) {
    // A stored code other than firstCode reads as item 1 and turns into 127 when written back;
    // index -1 stores 127 too.
    record.setByteAt(position, itemIndex == 0 ? firstCode : uint8_t{127});
}

QString readDecimalByte(const RegConfig& record, int position) {
    return QString::number(record.byteAt(position));
}

void writeDecimalByte(RegConfig& record, int position, const QString& text) {
    // Numbers past a byte wrap instead of failing: "300" stores 44, "-1" stores 255.
    record.setByteAt(position, static_cast<uint8_t>(StrToInt(text)));
}

QString readWord16(const RegConfig& record, int position) {
    return QString::number(record.byteAt(position) + 256 * record.byteAt(position + 1));
}

void writeWord16(RegConfig& record, int position, const QString& text) {
    const int32_t v = StrToInt(text);
    record.setByteAt(position, static_cast<uint8_t>(v));
    // "1000" stores 232 and 3, since 232 + 256 * 3 = 1000. "-1" stores 255 and 0, so it reads back
    // as 255.
    record.setByteAt(position + 1, static_cast<uint8_t>(v / 256));
}

QString readHexByte(const RegConfig& record, int position) {
    return QString::number(record.byteAt(position), 16).toUpper();
}

void writeHexByte(RegConfig& record, int position, const QString& text) {
    record.setByteAt(position, static_cast<uint8_t>(StrToInt(QStringLiteral("$") + text)));
}

QString readText(const RegConfig& record, int position, int width) {
    std::string bytes;
    for (int p = position; p < position + width; ++p) {
        const uint8_t b = record.byteAt(p);
        if (b == 0) break;
        bytes.push_back(static_cast<char>(b));
    }
    return fromWin1252(bytes);
}

void writeText(RegConfig& record, int position, int width, const QString& text) {
    const std::string bytes = toWin1252(text);
    for (int i = 0; i < width; ++i) {
        const size_t at = static_cast<size_t>(i);
        // A text that fills the width gets no zero byte, which is why readText stops at the width
        // as well.
        record.setByteAt(position + i, at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : 0);
    }
}

}  // namespace zu
