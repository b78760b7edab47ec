// The configuration record: appending, clearing, copying, a byte past the count.
#include <gtest/gtest.h>

#include <string>

#include "core/RegConfig.h"

namespace zu {
namespace {

// The record is a fixed area of 255 bytes, numbered from 1, with a separate count of how many are
// in use. Appending and copying set the count, clearing resets only the count, and single-byte
// access ignores it. content() returns just the counted part.
std::string bytesOf(int n, char fill) { return std::string(static_cast<size_t>(n), fill); }

TEST(RegConfig, AppendStopsAt255AndClearKeepsTheBytes) {
    RegConfig r;
    r.append(bytesOf(200, 'a'));
    // The 303 bytes offered exceed the room: 200 + 3 leaves space for 52 of the 100 'z' bytes, at
    // positions 204 to 255.
    r.append(std::string("\0bc", 3) + bytesOf(100, 'z'));
    EXPECT_EQ(r.count(), 255);
    EXPECT_EQ(r.byteAt(200), 'a');
    EXPECT_EQ(r.byteAt(201), 0);  // zero bytes are data
    EXPECT_EQ(r.byteAt(202), 'b');
    EXPECT_EQ(r.byteAt(255), 'z');
    r.append("more");  // full: dropped
    EXPECT_EQ(r.count(), 255);

    r.clear();
    EXPECT_EQ(r.count(), 0);
    EXPECT_EQ(r.byteAt(202), 'b');  // past the count the area keeps what it held
    r.append("XY");
    EXPECT_EQ(r.content(), "XY");
    EXPECT_EQ(r.byteAt(202), 'b');
}

TEST(RegConfig, CopyKeepsTheDestinationPastTheCount) {
    RegConfig source, destination;
    destination.append(bytesOf(200, 'd'));
    source.append(bytesOf(182, 's'));
    source.copyTo(destination);
    EXPECT_EQ(destination.count(), 182);
    EXPECT_EQ(destination.content(), bytesOf(182, 's'));
    // Only the 182 counted bytes are copied, so position 183 keeps its earlier value.
    EXPECT_EQ(destination.byteAt(183), 'd');
}

TEST(RegConfig, BytePastTheCountIsWrittenWithoutChangingIt) {
    RegConfig r;
    r.append(bytesOf(182, 'x'));
    r.setByteAt(183, 1);
    EXPECT_EQ(r.count(), 182);
    EXPECT_EQ(r.byteAt(183), 1);
    EXPECT_EQ(r.content().size(), 182u);
    // Valid positions run from 1 to 255, whatever the count.
    EXPECT_THROW(r.byteAt(0), std::out_of_range);
    EXPECT_THROW(r.setByteAt(256, 0), std::out_of_range);
}

}  // namespace
}  // namespace zu
