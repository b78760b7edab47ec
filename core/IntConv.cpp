/*
 * Parses control text into a signed 32-bit integer in one left-to-right pass: blanks, sign,
 * prefix, digits. StrToInt wraps the same parser and turns an empty result into a UserError.
 */
#include "core/IntConv.h"

#include "core/UserError.h"

namespace zu {

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Hand-written on purpose: toInt and strtol accept other forms (tabs, trailing blanks,
// octal, "0x" only in some bases) and do not give the two's-complement reading of
// eight hexadecimal digits.
std::optional<int32_t> tryStrToInt(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ') ++i;

    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    bool hex = false;
    // The sign is already consumed here, so "-$10" gives -16 while "$-10" fails on the minus as a
    // digit.
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Refuses an empty text, blanks alone, a lone sign and a bare prefix such as "$" or "0x".
    if (i >= n) return std::nullopt;

    if (hex) {
        uint64_t value = 0;
        for (; i < n; ++i) {
            const int d = hexDigit(text[i]);
            if (d < 0) return std::nullopt;
            value = value * 16 + static_cast<uint64_t>(d);
            // Tested after each digit, so the 64-bit value cannot overflow however long the text
            // is; leading zeros do no harm.
            if (value > 0xFFFFFFFFull) return std::nullopt;
        }
        const uint32_t bits = static_cast<uint32_t>(value);
        // Unsigned negation wraps without overflow: "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1.
        const uint32_t result = negative ? 0u - bits : bits;
        return static_cast<int32_t>(result);
    }

    int64_t value = 0;
    for (; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < '0' || u > '9') return std::nullopt;
        value = value * 10 + (u - '0');
        // Lets through one more than the largest int32_t so that "-2147483648" is accepted;
        // without the minus, the later test refuses it.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<int32_t>(value);
}

int32_t StrToInt(const QString& text) {
    if (auto v = tryStrToInt(text)) return *v;
    throw UserError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

}  // namespace zu
