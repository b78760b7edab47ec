// The error box's full-stop rule, and the recording sink that the handlers' tests read it from.
#include <gtest/gtest.h>

#include <QStringList>

#include "core/Messages.h"
#include "tests/support/RecordingMessageSink.h"

namespace zu {
namespace {

// The last character alone decides: a stop is added when its code is above 46, the code of '.'. So
// '/' gains one, while '-' and '!' do not. Empty text has no last character and stays empty.
TEST(FullStopRuleTest, AddsAStopOnlyAfterCharactersAboveTheStop) {
    EXPECT_EQ(errorBoxText(QStringLiteral("abc")), QStringLiteral("abc."));
    EXPECT_EQ(errorBoxText(QStringLiteral("done.")), QStringLiteral("done."));
    EXPECT_EQ(errorBoxText(QStringLiteral("x/")), QStringLiteral("x/."));   // '/' is 47
    EXPECT_EQ(errorBoxText(QStringLiteral("(a)")), QStringLiteral("(a)"));  // ')' is 41
    EXPECT_EQ(errorBoxText(QStringLiteral("a-")), QStringLiteral("a-"));    // '-' is 45
    EXPECT_EQ(errorBoxText(QStringLiteral("falhou!")), QStringLiteral("falhou!"));
    EXPECT_EQ(errorBoxText(QStringLiteral("ação")), QStringLiteral("ação."));
    EXPECT_EQ(errorBoxText(QString()), QString());
}

TEST(ConversionErrorTest, RecordingSinkAppliesTheFullStopRuleToErrorsOnly) {
    RecordingMessageSink sink;
    sink.showError(QStringLiteral("File not found"));
    // This text ends in a letter, so it would gain a stop if the rule were applied to it; plain
    // messages must be recorded exactly as given.
    sink.showMessage(QStringLiteral("ERRO abertura dll"));
    EXPECT_EQ(sink.errors(), QStringList{QStringLiteral("File not found.")});
    EXPECT_EQ(sink.messages(), QStringList{QStringLiteral("ERRO abertura dll")});
}

}  // namespace
}  // namespace zu
