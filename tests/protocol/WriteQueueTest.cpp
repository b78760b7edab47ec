// The write queue of a connection: order, one write in flight, the bound on a peer that
// does not read.
#include <gtest/gtest.h>

#include <vector>

#include "protocol/WriteQueue.h"

namespace zu::proto {
namespace {

using Push = WriteQueue::Push;
using Bytes = std::vector<uint8_t>;

TEST(WriteQueue, OnlyTheFirstEntryStartsAWriteAndEntriesLeaveInOrder) {
    WriteQueue queue;
    EXPECT_EQ(queue.push(Bytes{1}), Push::StartWrite);
    EXPECT_EQ(queue.push(Bytes{2, 2}), Push::Queued);
    EXPECT_EQ(queue.push(Bytes{3, 3, 3}), Push::Queued);
    EXPECT_EQ(queue.bytes(), 6u);

    EXPECT_EQ(queue.front(), Bytes{1});
    EXPECT_TRUE(queue.written());
    EXPECT_EQ(queue.front(), (Bytes{2, 2}));
    EXPECT_TRUE(queue.written());
    EXPECT_EQ(queue.front(), (Bytes{3, 3, 3}));
    EXPECT_FALSE(queue.written());
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.bytes(), 0u);

    // Once drained, the next entry starts a write again.
    EXPECT_EQ(queue.push(Bytes{4}), Push::StartWrite);
}

TEST(WriteQueue, NothingToSendIsIgnored) {
    WriteQueue queue;
    EXPECT_EQ(queue.push(Bytes{}), Push::Ignored);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.push(Bytes{1}), Push::StartWrite);
    EXPECT_EQ(queue.push(Bytes{}), Push::Ignored);
    EXPECT_EQ(queue.bytes(), 1u);
}

TEST(WriteQueue, OverflowsOnlyOnceMoreThanTheBoundWaits) {
    WriteQueue queue(10);
    EXPECT_EQ(queue.push(Bytes(6)), Push::StartWrite);
    EXPECT_EQ(queue.push(Bytes(4)), Push::Queued);  // exactly the bound waits
    EXPECT_EQ(queue.push(Bytes(1)), Push::Queued);  // the bound was not yet passed
    EXPECT_EQ(queue.push(Bytes(1)), Push::Overflow);
    EXPECT_EQ(queue.bytes(), 11u);  // what overflowed was not queued

    // Writing drains below the bound, and the queue takes frames again.
    EXPECT_TRUE(queue.written());
    EXPECT_EQ(queue.push(Bytes(1)), Push::Queued);
}

TEST(WriteQueue, ClearDropsEverything) {
    WriteQueue queue;
    queue.push(Bytes(100));
    queue.push(Bytes(50));
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.bytes(), 0u);
    EXPECT_EQ(queue.push(Bytes{1}), Push::StartWrite);
}

TEST(WriteQueue, DefaultBoundIsOneMebibyte) {
    WriteQueue queue;
    EXPECT_EQ(queue.push(Bytes(WriteQueue::kDefaultBound)), Push::StartWrite);
    EXPECT_EQ(queue.push(Bytes(1)), Push::Queued);
    EXPECT_EQ(queue.push(Bytes(1)), Push::Overflow);
}

}  // namespace
}  // namespace zu::proto
