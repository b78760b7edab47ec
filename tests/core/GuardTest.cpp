// The guard and the wiring: a failing handler ends in the error box, a timer's tick while its
// own box is open, a handler whose context is gone.
#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <stdexcept>

#include "core/Guard.h"
#include "core/IntConv.h"
#include "tests/support/RecordingMessageSink.h"

namespace zu {
namespace {

TEST(ConversionErrorTest, GuardStopsTheHandlerAndShowsTheErrorBox) {
    RecordingMessageSink sink;
    bool reachedAfterConversion = false;
    guarded(sink, [&] {
        StrToInt(QStringLiteral("abc"));
        reachedAfterConversion = true;
    });
    guarded(sink, [] { throw std::runtime_error("File not found"); });
    EXPECT_FALSE(reachedAfterConversion);
    EXPECT_EQ(sink.errors(), (QStringList{QStringLiteral("'abc' is not a valid integer value."),
                                          QStringLiteral("File not found.")}));
    EXPECT_TRUE(sink.messages().isEmpty());
}

// A timer's tick wired with each re-entry choice; a second tick comes while the first tick's
// error box is open (the box's own event loop), as the key poll's timer does.
TEST(WireTest, ATickWhileItsOwnErrorBoxIsOpenRunsOrIsSkipped) {
    for (const WhileErrorShown choice : {WhileErrorShown::Run, WhileErrorShown::Skip}) {
        RecordingMessageSink sink;
        QTimer timer;
        QObject context;
        int runs = 0;
        wire(
            &timer, &QTimer::timeout, &context, sink,
            [&] {
                ++runs;
                StrToInt(QStringLiteral("x"));
            },
            choice);
        auto tick = [&] { QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection); };
        int boxesOpen = 0;
        sink.whileOpen = [&](const RecordingMessageSink::Box&) {
            if (++boxesOpen == 1) tick();  // only the first box ticks: no endless recursion
        };

        tick();

        const int expected = choice == WhileErrorShown::Run ? 2 : 1;
        EXPECT_EQ(runs, expected);
        EXPECT_EQ(sink.errors().size(), expected);
        // Once the box is closed the next tick runs again.
        tick();
        EXPECT_EQ(runs, expected + 1);
    }
}

TEST(WireTest, AHandlerStopsBeingCalledWithItsContext) {
    RecordingMessageSink sink;
    QTimer timer;
    int runs = 0;
    {
        QObject context;
        wire(&timer, &QTimer::timeout, &context, sink, [&] { ++runs; });
        QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
    }
    QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(sink.boxes.empty());
}

}  // namespace
}  // namespace zu
