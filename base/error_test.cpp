// Tests of error wrapping.
#include "base/error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/result.h"

namespace quillon {
namespace {

// Wrap takes its cause by value, so each level keeps its own copy: top's cause is a copy of mid,
// root() follows the chain down to the copied leaf, and leaf itself stays a leaf with no cause.
TEST(ErrorTest, WrapPrintsActionThenCauseAndKeepsCause) {
  Error leaf("EOF");
  Error mid = Wrap("get event err", leaf);
  Error top = Wrap("failed to parse binlog", mid);
  EXPECT_EQ(top.message(), "failed to parse binlog: get event err: EOF");
  EXPECT_EQ(top.action(), "failed to parse binlog");
  ASSERT_NE(top.cause(), nullptr);
  EXPECT_EQ(top.cause()->message(), "get event err: EOF");
  EXPECT_EQ(top.root().message(), "EOF");
  EXPECT_EQ(leaf.cause(), nullptr);
}

TEST(ErrorTest, SystemErrorNamesOperation) {
  // The expected text is the C library's English message for ENOENT, as strerror_r returns it.
  EXPECT_EQ(SystemError("open /x", ENOENT).message(), "open /x: No such file or directory");
}

TEST(ResultTest, ValueOrError) {
  Result<int> good = 7;
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 7);
  Result<int> bad = Error("boom");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "boom");
  Status fine;
  EXPECT_TRUE(fine.ok());
  Status failed = Error("x");
  EXPECT_FALSE(failed.ok());
}

}  // namespace
}  // namespace quillon
