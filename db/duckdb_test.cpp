// Tests of the DuckDB layer against a real database file.
#include "db/duckdb.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/testing/temp_dir.h"

namespace quillon::db {
namespace {

using quillon::testing::TempDir;

bool Exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

TEST(DatabaseTest, OpensWithOptionsAndTurnsOffExtensionAutoLoading) {
  TempDir dir;
  auto db = Database::Open(dir.Join("a.db"), {{"memory_limit", "15MB"}, {"threads", "1"}});
  ASSERT_TRUE(db.ok()) << db.error().message();
  EXPECT_EQ(*db->QueryInt("SELECT current_setting('threads')"), 1);
  // 15MB is 15,000,000 bytes, which is about 14.3 MiB (15,000,000 / 1,048,576 ≈ 14.305), and the
  // comparison yields 1.
  EXPECT_EQ(*db->QueryInt("SELECT current_setting('memory_limit') = '14.3 MiB'"), 1);
  // The setting is false, so NOT gives true, which QueryInt reads as 1.
  EXPECT_EQ(*db->QueryInt("SELECT NOT current_setting('autoload_known_extensions')"), 1);
  EXPECT_EQ(*db->QueryInt("SELECT NOT current_setting('autoinstall_known_extensions')"), 1);
  EXPECT_TRUE(db->Close().ok());
  EXPECT_TRUE(Exists(dir.Join("a.db")));
}

TEST(DatabaseTest, SpecialNamesStillNameFiles) {
  TempDir dir;
  // Relative names are resolved inside the temporary directory, so each name becomes a file there.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  for (const char* name : {":memory:", "md:x.db", "file:y.db"}) {
    auto db = Database::Open(name);
    ASSERT_TRUE(db.ok()) << name << ": " << db.error().message();
    ASSERT_TRUE(db->Execute("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (42)").ok());
    ASSERT_TRUE(db->Close().ok());
    // The file carries the literal name, such as ":memory:", proving that it was not read as a
    // special name.
    EXPECT_TRUE(Exists(dir.Join(name))) << name;
    auto again = Database::Open(name);
    ASSERT_TRUE(again.ok());
    // Reopening finds the row, so the first open wrote a real file rather than an in-memory
    // database.
    EXPECT_EQ(*again->QueryInt("SELECT a FROM t"), 42) << name;
  }
  // The working directory leaves the temporary directory before that directory is removed.
  ASSERT_EQ(chdir("/"), 0);
}

TEST(DatabaseTest, OpenErrorsAreDuckDBTexts) {
  TempDir dir;
  // The parent directory does not exist, so DuckDB cannot create the file.
  auto missing = Database::Open(dir.Join("nodir/x.db"));
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().message().find("Cannot open file"), std::string::npos)
      << missing.error().message();
  quillon::testing::WriteStringToFile(dir.Join("t.db"), "not a database");
  auto bad = Database::Open(dir.Join("t.db"));
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().message().find("not a valid DuckDB database file"), std::string::npos);
  // A thread count of 0 is rejected when the configuration is set, before any file is opened.
  auto badopt = Database::Open(dir.Join("o.db"), {{"threads", "0"}});
  EXPECT_FALSE(badopt.ok());
}

TEST(QueryResultTest, ReadsTextsBytesIntegersAndNulls) {
  auto db = Database::OpenInMemory();
  ASSERT_TRUE(db.ok()) << db.error().message();
  // In SQL, 'a''b' is a'b, the BLOB literal is the bytes 00, FF and 'z', and -9000000000 lies
  // beyond the int32 range.
  auto result = db->Query(
      "SELECT * FROM (VALUES (1, 'a''b', '\\x00\\xFFz'::BLOB, -9000000000),"
      " (2, NULL, NULL, NULL)) AS t(n, s, b, big) ORDER BY n");
  ASSERT_TRUE(result.ok()) << result.error().message();
  QueryResult rows = std::move(result).value();  // a moved result still owns its rows
  ASSERT_EQ(rows.row_count(), 2u);
  ASSERT_EQ(rows.column_count(), 4u);
  EXPECT_EQ(rows.column_name(1), "s");
  EXPECT_EQ(rows.Int(0, 0), 1);
  EXPECT_EQ(rows.Text(0, 0), "1");
  EXPECT_EQ(rows.Text(0, 1), "a'b");
  EXPECT_EQ(rows.Text(0, 2), std::string("\0\xFFz", 3));
  EXPECT_EQ(rows.Int(0, 3), -9000000000);
  // Column 0 is 2 in the second row, not NULL, so the loop starts at column 1.
  for (uint64_t column = 1; column < 4; ++column) {
    EXPECT_FALSE(rows.IsNull(0, column));
    EXPECT_TRUE(rows.IsNull(1, column));
    EXPECT_EQ(rows.Text(1, column), "");
    EXPECT_EQ(rows.Int(1, column), 0);
  }
  auto none = db->Query("SELECT 1 WHERE false");
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->row_count(), 0u);
  EXPECT_EQ(*db->QueryInt("SELECT 1 WHERE false"), 0);
  auto bad = db->Query("SELECT * FROM nosuch");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().message().find("nosuch"), std::string::npos);
}

TEST(QuoteStringTest, DuckDBReadsTheLiteralBack) {
  auto db = Database::OpenInMemory();
  ASSERT_TRUE(db.ok());
  // The cases are empty, one quote, two quotes, a backslash with a double quote, and UTF-8 bytes.
  for (std::string text : {"", "plain", "it's", "''", "a\\b\"c", "\xC3\xA9t\xC3\xA9"}) {
    auto result = db->Query("SELECT " + QuoteString(text));
    ASSERT_TRUE(result.ok()) << text << ": " << result.error().message();
    EXPECT_EQ(result->Text(0, 0), text);
  }
}

TEST(TransactionTest, RollsBackUnlessCommitted) {
  TempDir dir;
  auto db = Database::Open(dir.Join("a.db"));
  ASSERT_TRUE(db.ok());
  ASSERT_TRUE(db->Execute("CREATE TABLE t (s VARCHAR, n INTEGER)").ok());
  {
    auto tx = db->Begin();
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(db->Execute("INSERT INTO t VALUES ('a', 1)").ok());
  }
  EXPECT_EQ(*db->QueryInt("SELECT count(*) FROM t"), 0);
  {
    auto tx = db->Begin();
    ASSERT_TRUE(tx.ok());
    auto app = db->NewAppender("t");
    ASSERT_TRUE(app.ok()) << app.error().message();
    // The 5 bytes are it's followed by a backslash, and the appender takes them as data without
    // any quoting.
    ASSERT_TRUE(app->AppendVarchar(std::string_view("it's\\", 5)).ok());
    ASSERT_TRUE(app->AppendInt32(7).ok());
    ASSERT_TRUE(app->EndRow().ok());
    ASSERT_TRUE(app->Close().ok());
    ASSERT_TRUE(tx->Commit().ok());
  }  // the destructor's rollback after a commit sends nothing
  // In DuckDB's literal only the quote is doubled; the backslash stands for itself.
  EXPECT_EQ(*db->QueryInt("SELECT count(*) FROM t WHERE s = 'it''s\\' AND n = 7"), 1);
}

TEST(PreparedStatementTest, BindsParametersAndReportsExecutionErrors) {
  TempDir dir;
  auto db = Database::Open(dir.Join("a.db"));
  ASSERT_TRUE(db.ok());
  ASSERT_TRUE(db->Execute("CREATE TABLE t (s VARCHAR, n INTEGER)").ok());
  auto st = db->Prepare("INSERT INTO t VALUES (?, -5)");
  ASSERT_TRUE(st.ok());
  // The bound text is stored as a value, not run as SQL, so the table survives.
  ASSERT_TRUE(st->BindVarchar(1, "x'); DROP TABLE t; --").ok());
  // The statement has only one '?', so index 2 does not exist.
  EXPECT_FALSE(st->BindVarchar(2, "no such parameter").ok());
  ASSERT_TRUE(st->Execute().ok());
  EXPECT_EQ(*db->QueryInt("SELECT n FROM t WHERE s = 'x''); DROP TABLE t; --'"), -5);
  auto bad = db->Prepare("INSERT INTO nosuch VALUES (?)");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().message().find("nosuch"), std::string::npos);
}

}  // namespace
}  // namespace quillon::db
