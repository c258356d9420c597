// Tests of the lexical path rules.
#include "base/path.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Trailing slashes are ignored, and a name without any slash, such as "..", is returned unchanged.
TEST(PathTest, BaseName) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", "."},
      {"/", "/"},
      {"///", "/"},
      {"binlog.000007", "binlog.000007"},
      {"/a/binlog.000007", "binlog.000007"},
      {"/b/binlog.000007/", "binlog.000007"},
      {"/b/binlog.000007///", "binlog.000007"},
      {"a/b", "b"},
      {"./x", "x"},
      {"..", ".."},
      {"/a/it's", "it's"},
  };
  // The failure message carries the input, since one test runs every case.
  for (const auto& c : cases) EXPECT_EQ(BaseName(c.in), c.want) << "input '" << c.in << "'";
}

// Relative paths keep a leading ".." that nothing can cancel ("a/../../b" gives "../b"), while
// rooted ones drop it ("/../a" gives "/a").
TEST(PathTest, Clean) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", "."},          {".", "."},           {"/", "/"},          {"//", "/"},
      {"a//b", "a/b"},    {"a/./b", "a/b"},     {"a/b/", "a/b"},     {"a/../b", "b"},
      {"a/..", "."},      {"../a", "../a"},     {"../../a", "../../a"}, {"a/../../b", "../b"},
      {"/..", "/"},       {"/../a", "/a"},      {"/a/../..", "/"},   {"./", "."},
      {"a/b/../../..", ".."},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanPath(c.in), c.want) << "input '" << c.in << "'";
}

// "/data" with "../x.db" climbs to "/x.db", and "base" with "../x.db" cancels to "x.db"; an
// absolute name is still placed under dir, and an empty dir gives the name alone.
TEST(PathTest, Join) {
  struct Case {
    const char* dir;
    const char* name;
    const char* want;
  } cases[] = {
      {"/data", "queries.duckdb", "/data/queries.duckdb"},
      {"/data/", "queries_binlog.000007.parquet", "/data/queries_binlog.000007.parquet"},
      {"/data", "../x.db", "/x.db"},
      {"base", "../x.db", "x.db"},
      {"/data", "/x.db", "/data/x.db"},
      {"/data//sub/", "", "/data/sub"},
      {"rel", "x.db", "rel/x.db"},
      {".", "x.db", "x.db"},
      {"", "x.db", "x.db"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JoinPath(c.dir, c.name), c.want) << "dir '" << c.dir << "' name '" << c.name << "'";
}

}  // namespace
}  // namespace quillon
