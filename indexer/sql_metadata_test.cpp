// Tests of statement classification: type and tables from the parsed statement.
#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "indexer/indexer.h"

namespace quillon {
namespace {

using Tables = std::vector<std::pair<std::string, std::string>>;

// One expectation: the statement text, the default database, the expected Type text, and the
// expected (database, table) pairs in order.
struct Case {
  std::string sql;
  std::string defaultDb;
  std::string type;
  Tables tables;
};

class SqlMetadataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only a binlog file in a temporary directory is needed to construct the indexer in balanced
    // mode. These tests call ExtractSQLMetadata and never Start.
    testing::WriteStringToFile(dir_.Join("binlog.000001"), "\xfe" "bin");
    auto ix = NewBinlogIndexer(dir_.path(), dir_.Join("binlog.000001"), "index.db", "balanced");
    ASSERT_TRUE(ix.ok()) << ix.error().message();
    ix_ = std::move(*ix);
  }
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      // The type passed in is the keyword classifier's result. A statement not starting with one
      // of the four keywords therefore arrives as OTHER, and its parsed tables are never read.
      SQLSourceMetadata m = ix_->ExtractSQLMetadata(detectQueryType(c.sql), c.sql, c.defaultDb);
      Tables got;
      // Copies to std::string pairs so the comparison is by content and a failure prints readable
      // names.
      for (const SQLTable& t : m.Tables) got.emplace_back(t.Database, t.Table);
      EXPECT_EQ(m.Type, c.type) << c.sql;
      EXPECT_EQ(got, c.tables) << c.sql << " (default database '" << c.defaultDb << "')";
    }
  }
  // dir_ is declared before ix_, so ix_ is destroyed first and the indexer is released before the
  // directory object goes away.
  testing::TempDir dir_;
  std::unique_ptr<BinlogIndexer> ix_;
};

// A failed parse returns before the default database is substituted, so even with "D" the table
// list stays empty. Examples are a second statement, RETURNING, or a version comment the parser
// does not accept.
TEST_F(SqlMetadataTest, StatementsThatDoNotParseHaveNoTables) {
  Check({
      {"SELECT FROM", "D", "OTHER", {}},
      {"INSERT INTO t VALUES (1) RETURNING a", "D", "OTHER", {}},
      {"CREATE OR REPLACE TABLE t (a INT)", "D", "OTHER", {}},
      {"", "D", "OTHER", {}},
      {"  \n\t", "D", "OTHER", {}},
      {";", "D", "OTHER", {}},
      {"INSERT INTO t VALUES (1); ;", "D", "OTHER", {}},
      {"INSERT INTO t VALUES (1); INSERT INTO u VALUES (2)", "D", "OTHER", {}},
      {"SELECT * FROM (SELECT a FROM t1)", "D", "OTHER", {}},
      {"SELECT * FROM t /*!100100 , u */", "D", "OTHER", {}},
      {"CREATE TABLE t (a INT", "D", "OTHER", {}},
      {"/*!40000 */", "D", "OTHER", {}},
  });
}

// When the parse succeeds but no table is extracted, the default database stands in with an empty
// table name. An empty default gives no entry at all. JOINs and parenthesized lists are table
// expressions of neither accepted kind, so they are skipped. Type comes from the parsed kind,
// which is why a union is OTHER.
TEST_F(SqlMetadataTest, DefaultDatabaseStandsInWhenNoTableIsFound) {
  Check({
      {"BEGIN", "D", "OTHER", {{"D", ""}}},
      {"COMMIT", "D", "OTHER", {{"D", ""}}},
      {"ROLLBACK", "D", "OTHER", {{"D", ""}}},
      {"BEGIN", "", "OTHER", {}},
      {"/* note */", "D", "OTHER", {{"D", ""}}},
      {"SELECT 1 UNION SELECT 2", "D", "OTHER", {{"D", ""}}},
      {"/* c */ INSERT INTO t VALUES (1)", "D", "OTHER", {{"D", ""}}},
      {"REPLACE INTO t VALUES (1)", "D", "OTHER", {{"D", ""}}},
      {"CREATE TABLE t (a INT) WITH SYSTEM VERSIONING", "D", "OTHER", {{"D", ""}}},
      {"CREATE TABLE t (a INT) WITH SYSTEM VERSIONING 'x", "D", "OTHER", {{"D", ""}}},
      {"CREATE TABLE t (a INT) WITH SYSTEM VERSIONING \\", "D", "OTHER", {{"D", ""}}},
      {"SELECT * FROM t1 JOIN t2 ON t1.a = t2.a", "D", "SELECT", {{"D", ""}}},
      {"SELECT * FROM t1 JOIN t2 ON t1.a = t2.a", "", "SELECT", {}},
      {"SELECT * FROM (t1, t2)", "D", "SELECT", {{"D", ""}}},
      {"DELETE t1 FROM t1 JOIN t2 ON t1.a = t2.a", "D", "DELETE", {{"D", ""}}},
  });
}

// Aliases replace both the name and its qualifier ("db2.t AS x" gives D, x). Duplicates keep their
// order. "SELECT 1" yields "dual". A version comment numbered 40000 is read as code, while one
// numbered 80031 is not.
TEST_F(SqlMetadataTest, TablesOfTheFourKinds) {
  Check({
      {"SELECT 1", "D", "SELECT", {{"D", "dual"}}},
      {"SELECT 1", "", "SELECT", {{"", "dual"}}},
      {"SELECT 1 FROM DUAL", "D", "SELECT", {{"D", "DUAL"}}},
      {"SELECT 1 FROM DUAL AS x", "D", "SELECT", {{"D", "x"}}},
      {"SELECT 1 FROM DUAL, t", "D", "SELECT", {{"D", "DUAL"}, {"D", "t"}}},
      {"SELECT * FROM t1, dual", "D", "SELECT", {{"D", "t1"}, {"D", "dual"}}},
      {"INSERT INTO dual VALUES (1)", "D", "INSERT", {{"D", "dual"}}},
      {"UPDATE dual SET a = 1", "D", "UPDATE", {{"D", "dual"}}},
      {"DELETE FROM db2.Dual", "D", "DELETE", {{"db2", "Dual"}}},
      {"INSERT INTO t VALUES (1);", "D", "INSERT", {{"D", "t"}}},
      {"INSERT INTO db2.t1 (a) SELECT a FROM t2", "D", "INSERT", {{"db2", "t1"}}},
      {"SELECT * FROM t1, db2.t2, t1", "D", "SELECT", {{"D", "t1"}, {"db2", "t2"}, {"D", "t1"}}},
      {"UPDATE db2.t AS x SET a = 1", "D", "UPDATE", {{"D", "x"}}},
      {"SELECT * FROM (SELECT a FROM t1) AS d", "D", "SELECT", {{"D", "d"}}},
      {"SELECT * FROM t1, t2 JOIN t3 ON t2.a = t3.a", "D", "SELECT", {{"D", "t1"}}},
      {"DELETE t1 FROM t1, t2 WHERE t1.a = t2.a", "D", "DELETE", {{"D", "t1"}, {"D", "t2"}}},
      {"DELETE FROM t1 USING t1, db3.t2 WHERE t1.a = t2.a", "", "DELETE", {{"", "t1"}, {"db3", "t2"}}},
      {"DELETE FROM db.t WHERE a = 1", "D", "DELETE", {{"db", "t"}}},
      {"UPDATE MyTab SET a = 1", "D", "UPDATE", {{"D", "MyTab"}}},
      {"UPDATE `we``ird`.`Ta ble` SET a = 1", "D", "UPDATE", {{"we`ird", "Ta ble"}}},
      {"SELECT * FROM t /*!40000 , u */", "D", "SELECT", {{"D", "t"}, {"D", "u"}}},
      {"SELECT * FROM t /*!80031 , u */", "D", "SELECT", {{"D", "t"}}},
      {"insert into `données`.`Straße` values (1)", "", "INSERT", {{"données", "Straße"}}},
  });
}

TEST_F(SqlMetadataTest, NamesAreSharedThroughTheStringCache) {
  SQLSourceMetadata a = ix_->ExtractSQLMetadata(kTypeSelect, "SELECT * FROM t1, db2.t1", "D");
  SQLSourceMetadata b = ix_->ExtractSQLMetadata(kTypeUpdate, "UPDATE t1 SET x = 1", "D");
  ASSERT_EQ(a.Tables.size(), 2u);
  ASSERT_EQ(b.Tables.size(), 1u);
  // Equal data pointers show that both calls hold the same interned copy of "t1".
  EXPECT_EQ(a.Tables[0].Table.data(), b.Tables[0].Table.data());
  EXPECT_EQ(a.Tables[0].Database.data(), b.Tables[0].Database.data());
  // The second "t1" and the repeated "D" find their existing entries and add nothing.
  EXPECT_EQ(ix_->stringCacheSize(), 3u);  // D, t1, db2
  // A failed parse interns nothing.
  (void)ix_->ExtractSQLMetadata(kTypeSelect, "SELECT FROM", "other");
  // Parse fails before the default database "other" is interned, so the count does not change.
  EXPECT_EQ(ix_->stringCacheSize(), 3u);
}

}  // namespace
}  // namespace quillon
