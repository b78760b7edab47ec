// The integer field conversion: what it reads, what it rejects, and the text of its error.
#include <gtest/gtest.h>

#include <optional>

#include "core/IntConv.h"
#include "core/Messages.h"
#include "core/UserError.h"

namespace zu {
namespace {

// A table of texts runs through tryStrToInt, which returns an empty optional on failure, while the
// later test uses StrToInt, which throws UserError for the same kind of text. The accepted form is
// optional blanks, an optional sign, an optional hexadecimal prefix, then digits up to the end of
// the text. The result must fit 32 bits.
struct ConvCase {
    const char* text;
    std::optional<int32_t> expected;  // nullopt: the conversion fails
};

class ConversionTest : public ::testing::TestWithParam<ConvCase> {};

TEST_P(ConversionTest, ReadsOrRejects) {
    const ConvCase& c = GetParam();
    // The brackets make leading and trailing blanks visible in a failure report.
    EXPECT_EQ(tryStrToInt(QString::fromUtf8(c.text)), c.expected) << "text: [" << c.text << "]";
}

// Decimal values must lie within the signed range, but hexadecimal digits fill the 32-bit pattern,
// so $FFFFFFFF is -1 while 2147483648 fails. Leading zeros do not count towards overflow:
// $000000000FF is 255, yet $100000000 needs a 33rd bit. The sign comes before the prefix, and a
// tab is not a blank.
INSTANTIATE_TEST_SUITE_P(
    Table, ConversionTest,
    ::testing::Values(
        // decimal
        ConvCase{"  42", 42}, ConvCase{"+7", 7}, ConvCase{"-0", 0}, ConvCase{"007", 7},
        ConvCase{"2147483647", 2147483647}, ConvCase{"-2147483648", INT32_MIN},
        ConvCase{"2147483648", std::nullopt}, ConvCase{"-2147483649", std::nullopt},
        ConvCase{"00000000000000000012", 12}, ConvCase{"99999999999999999999", std::nullopt},
        // hexadecimal after each prefix
        ConvCase{"$1f", 31}, ConvCase{"x1F", 31}, ConvCase{"X1f", 31}, ConvCase{"0x1f", 31},
        ConvCase{"0X1f", 31}, ConvCase{"-$10", -16}, ConvCase{"+$10", 16},
        ConvCase{"$FFFFFFFF", -1}, ConvCase{"$80000000", INT32_MIN},
        ConvCase{"$7FFFFFFF", 2147483647}, ConvCase{"$000000000FF", 255},
        ConvCase{"$100000000", std::nullopt}, ConvCase{" -0x1", -1},
        // failures
        ConvCase{"", std::nullopt}, ConvCase{"   ", std::nullopt}, ConvCase{"$", std::nullopt},
        ConvCase{"-", std::nullopt}, ConvCase{"+", std::nullopt}, ConvCase{"0x", std::nullopt},
        ConvCase{"-$", std::nullopt}, ConvCase{"12 ", std::nullopt}, ConvCase{"1.5", std::nullopt},
        ConvCase{"- 5", std::nullopt}, ConvCase{"\t5", std::nullopt}, ConvCase{"+-5", std::nullopt},
        ConvCase{"$1g", std::nullopt}, ConvCase{"1f", std::nullopt}, ConvCase{"abc", std::nullopt},
        ConvCase{"5-", std::nullopt}, ConvCase{"0$1", std::nullopt}));

TEST(ConversionErrorTest, ErrorBoxShowsTheWholeTextWithAFullStop) {
    try {
        StrToInt(QStringLiteral("abc"));
        FAIL() << "abc was accepted";
    } catch (const UserError& e) {
        EXPECT_EQ(errorBoxText(e.text()), QStringLiteral("'abc' is not a valid integer value."));
    }
    // Leading blanks stay in the text that the box shows.
    try {
        StrToInt(QStringLiteral("  1 "));
        FAIL() << "a trailing blank was accepted";
    } catch (const UserError& e) {
        // The exception's own text has no full stop; errorBoxText adds it for the box.
        EXPECT_EQ(e.text(), QStringLiteral("'  1 ' is not a valid integer value"));
    }
}

}  // namespace
}  // namespace zu
