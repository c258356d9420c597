// Tests of the keyword classifier.
#include "indexer/query_type.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

// Only space, tab, LF and CR count as leading blanks. Form feed, vertical tab, NUL, no-break
// space, a byte-order mark, comments, a parenthesis and WITH all give OTHER. Only six bytes are
// compared, so "INSERTX" and "selected" still match.
TEST(DetectQueryTypeTest, Table) {
  using namespace std::string_literals;
  struct Case {
    // A std::string, so the case written with the s suffix keeps its leading NUL. Without the
    // suffix, construction from a char pointer would stop at that NUL and give the empty string.
    std::string sql;
    StatementType want;
  } cases[] = {
      {"", kTypeOther},
      {" \t\r\n  ", kTypeOther},
      {"insert into t values (1)", kTypeInsert},
      {"sElEcT 1", kTypeSelect},
      {" \r\n\tUpdate t set a = 1", kTypeUpdate},
      {"DELETE", kTypeDelete},
      {"SELEC", kTypeOther},
      {"  UPDAT", kTypeOther},
      {"INSERTX", kTypeInsert},
      {"selected", kTypeSelect},
      {"\fSELECT 1", kTypeOther},
      {"\vSELECT 1", kTypeOther},
      {"\0SELECT 1"s, kTypeOther},
      {"\xC2\xA0SELECT 1", kTypeOther},
      {"\xEF\xBB\xBFSELECT 1", kTypeOther},
      {"/* note */ DELETE FROM t", kTypeOther},
      {"-- note\nDELETE FROM t", kTypeOther},
      {"# note\nDELETE FROM t", kTypeOther},
      {"(SELECT 1)", kTypeOther},
      {"WITH c AS (SELECT 1) SELECT * FROM c", kTypeOther},
      {"REPLACE INTO t VALUES (1)", kTypeOther},
      {"CALL p()", kTypeOther},
      {"EXPLAIN SELECT 1", kTypeOther},
      {"IN\xC5\xBF" "ERT INTO t VALUES (1)", kTypeOther},
      {"SELECT 1 UNION SELECT 2", kTypeSelect},
      // Bytes that OR 0x20 would fold onto a candidate's first letter only if they were letters.
      {"\x93" "ELECT", kTypeOther},
      {"S\xC5LECT", kTypeOther},
      {"dElEtE from t", kTypeDelete},
  };
  for (const auto& c : cases) {
    // StatementType is a string_view, so EXPECT_EQ compares the texts, not the pointers.
    StatementType got = detectQueryType(c.sql);
    EXPECT_EQ(got, c.want) << "input '" << c.sql << "'";
  }
}

}  // namespace
}  // namespace quillon
