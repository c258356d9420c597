// Tests of EventCursor: widths, packed integers, and the first error kept.
#include "binlog/event_cursor.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon::binlog {
namespace {

// The value and position are checked only for cases that should succeed. Failing cases cover a
// prefix with too few following bytes, the two invalid first bytes, and empty input.
TEST(EventCursorTest, PackedIntegers) {
  struct Case {
    // Cases with a zero byte are built with an explicit length, since a string built from a plain
    // literal stops at its first zero byte.
    std::string bytes;
    bool ok;
    uint64_t value;
    size_t position;  // after the read
  } cases[] = {
      {std::string("\x00", 1), true, 0, 1},
      {"\xfa", true, 250, 1},
      {std::string("\xfc\x01\x02", 3), true, 0x0201, 3},
      {"\xfd\x01\x02\x03", true, 0x030201, 4},
      {"\xfe\x01\x02\x03\x04\x05\x06\x07\x08", true, 0x0807060504030201, 9},
      {"\xfc\x01", false, 0, 0},
      {"\xfe\x01\x02\x03\x04\x05\x06\x07", false, 0, 0},
      {"\xfb", false, 0, 0},
      {"\xff\x01\x02", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    // Prints the input bytes with any failure, so the failing case can be told apart.
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EventCursor cursor(c.bytes);
    const uint64_t value = cursor.ReadPackedInt("bad");
    EXPECT_EQ(cursor.ok(), c.ok);
    // error() must be empty while ok and the read's own message after a failure.
    EXPECT_EQ(cursor.error(), c.ok ? "" : "bad");
    if (c.ok) {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(cursor.position(), c.position);
    }
  }
}

TEST(EventCursorTest, ReadsInOrderAndKeepsTheFirstError) {
  const std::string bytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12);
  EventCursor cursor(bytes);
  EXPECT_EQ(cursor.ReadU8("a"), 0x01u);
  EXPECT_EQ(cursor.ReadU16("a"), 0x0302u);
  // After 1 + 2 bytes, the six bytes 0x04 to 0x09 are read low byte first.
  EXPECT_EQ(cursor.ReadU48("a"), 0x090807060504u);
  // 0x0a then 0x0b, high byte first, leaving only 0x0c.
  EXPECT_EQ(cursor.ReadBigEndian(2, "a"), 0x0a0bu);
  EXPECT_EQ(cursor.remaining(), 1u);
  // A length near 2^64 must not wrap the bounds check.
  cursor.Skip(~uint64_t{0}, "first");
  EXPECT_FALSE(cursor.ok());
  // After a failure, reads give zero and do not replace the message.
  EXPECT_EQ(cursor.ReadU8("second"), 0u);
  cursor.Fail("third");
  EXPECT_EQ(cursor.error(), "first");
  EXPECT_EQ(cursor.Rest(), "");
  EXPECT_EQ(cursor.remaining(), 0u);

  EventCursor exact(bytes);
  // 8 + 4 bytes use all 12 exactly; a zero-length read at the very end still succeeds.
  EXPECT_EQ(exact.ReadU64("a"), 0x0807060504030201u);
  EXPECT_EQ(exact.ReadU32("a"), 0x0c0b0a09u);
  EXPECT_TRUE(exact.ok());
  EXPECT_EQ(exact.Bytes(0, "a"), "");
  EXPECT_TRUE(exact.ok());
  exact.ReadU8("past the end");
  EXPECT_EQ(exact.error(), "past the end");

  EventCursor unnamed(bytes.substr(0, 1));
  // Passes an empty message.
  unnamed.ReadU16({});
  EXPECT_FALSE(unnamed.ok()) << "a failure without a message is still a failure";
}

}  // namespace
}  // namespace quillon::binlog
