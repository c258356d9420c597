// Tests of indexer construction and of index removal against real files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base/testing/temp_dir.h"
#include "binlog/testing/binlog_builder.h"
#include "indexer/indexer.h"
#include "indexer/testing/index_reader.h"

namespace quillon {
namespace {

using testing::ReadIndex;
using testing::TempDir;

// Uses lstat, so a dangling symbolic link still counts as present; only the path's own directory
// entry is checked.
bool Exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// Makes `path` (and its directories) a binlog of its magic alone, enough for construction.
std::string MagicOnlyBinlog(const std::string& path) {
  // The parent directories are made first because WriteTo writes the file alone.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  binlog::testing::BinlogBuilder().WriteTo(path);
  return path;
}

// Indexes the statements given as Query events into `binlogPath`'s index, then closes.
void IndexStatements(const std::string& base, const std::string& binlogPath,
                     const std::vector<std::string>& statements, const std::string& schema = "db") {
  // Each call opens a new indexer on the same index database in `base`. The ASSERTs inside return
  // only from this helper, so a caller's test is marked failed but goes on running.
  auto ix = NewBinlogIndexer(base, binlogPath, "index.db", "balanced");
  ASSERT_TRUE(ix.ok()) << ix.error().message();
  for (const auto& sql : statements) ASSERT_TRUE((*ix)->onBinlogEvent(testing::QueryEvent(sql, schema)).ok());
  // flush writes the pending batch before Close, so each statement given here ends as one index
  // row, as the three-row count in the test below relies on.
  ASSERT_TRUE((*ix)->flush().ok());
  ASSERT_TRUE((*ix)->Close().ok());
}

// The binlog path need not exist here: the base path check is what fails, and the expected message
// carries the stat error text after the base path.
TEST(ConstructionTest, MissingBasePathCreatesNothing) {
  TempDir dir;
  auto ix = NewBinlogIndexer(dir.Join("missing"), "/logs/binlog.000001", "index.db", "balanced");
  ASSERT_FALSE(ix.ok());
  EXPECT_EQ(ix.error().message(),
            "base path does not exist: stat " + dir.Join("missing") + ": No such file or directory");
  // Nothing at all is created inside the temporary directory on this failure.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A regular file as base passes the existence check but cannot hold the database, so construction
// fails only at the open step.
TEST(ConstructionTest, RegularFileAsBasePathFailsAtOpen) {
  TempDir dir;
  testing::WriteStringToFile(dir.Join("file"), "x");
  auto ix = NewBinlogIndexer(dir.Join("file"), MagicOnlyBinlog(dir.Join("binlog.000001")), "index.db", "balanced");
  ASSERT_FALSE(ix.ok());
  EXPECT_EQ(ix.error().action(), "failed to open database");
}

// Batch sizes and memory limits per mode. "Balanced" gives the balanced settings, so mode names
// match without regard to case, and the empty name falls back to balanced as well.
TEST(ConstructionTest, CreatesTableAndEmptyStatementFileWithModeSettings) {
  struct Case {
    const char* mode;
    const char* memory;
    size_t batch;
  } cases[] = {{"low-memory", "14.3 MiB", 100},
               {"high-compression", "488.2 MiB", 10000},
               {"balanced", "47.6 MiB", 1000},
               {"Balanced", "47.6 MiB", 1000},
               {"", "47.6 MiB", 1000}};
  for (const auto& c : cases) {
    TempDir dir;
    // The statement file takes the binlog's base name alone, here binlog.000007 from logs/, and is
    // created empty at construction.
    auto ix = NewBinlogIndexer(dir.path(), MagicOnlyBinlog(dir.Join("logs/binlog.000007")), "index.db", c.mode);
    ASSERT_TRUE(ix.ok()) << ix.error().message();
    auto& db = (*ix)->indexDatabase();
    // The query yields 1 only when the memory limit, as the database reports it, equals the
    // expected text.
    EXPECT_EQ(*db.QueryInt("SELECT current_setting('memory_limit') = '" + std::string(c.memory) + "'"), 1) << c.mode;
    EXPECT_EQ(*db.QueryInt("SELECT current_setting('threads')"), 1);
    EXPECT_EQ(*db.QueryInt("SELECT count(*) FROM query"), 0);
    EXPECT_EQ((*ix)->batchCapacity(), c.batch) << c.mode;
    // Row ids start at 1 for a new indexer.
    EXPECT_EQ((*ix)->nextRowId(), 1);
    struct stat st;
    ASSERT_EQ(stat(dir.Join("queries_binlog.000007.parquet").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
  }
}

TEST(ConstructionTest, ReplacesOwnRowsAndFileButKeepsOtherBinlogs) {
  TempDir dir;
  // Two statements for binlog.000007 and one for it's.000001 give three index rows in all.
  IndexStatements(dir.path(), MagicOnlyBinlog(dir.Join("a/binlog.000007")),
                  {"INSERT INTO t VALUES (1)", "UPDATE u SET a = 1"});
  IndexStatements(dir.path(), MagicOnlyBinlog(dir.Join("a/it's.000001")), {"DELETE FROM v"});
  EXPECT_EQ(ReadIndex(dir.Join("index.db")).size(), 3u);

  // Same base name from another directory: replaces binlog.000007.
  auto ix = NewBinlogIndexer(dir.path(), MagicOnlyBinlog(dir.Join("b/binlog.000007")), "index.db", "balanced");
  // Construction alone has already deleted binlog.000007's rows and truncated its statement file
  // to zero bytes, even though b/ is a different directory from a/.
  ASSERT_TRUE(ix.ok()) << ix.error().message();
  struct stat st;
  ASSERT_EQ(stat(dir.Join("queries_binlog.000007.parquet").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  ASSERT_TRUE((*ix)->Close().ok());
  // After Close only the it's.000001 row is left, since no statements were fed to the new
  // binlog.000007 indexer.
  auto rows = ReadIndex(dir.Join("index.db"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].binlog, "it's.000001");

  // A quote in the base name is matched exactly by the bound DELETE.
  auto again = NewBinlogIndexer(dir.path(), MagicOnlyBinlog(dir.Join("b/it's.000001")), "index.db", "balanced");
  ASSERT_TRUE(again.ok());
  ASSERT_TRUE((*again)->Close().ok());
  // Its one row is gone, so the quote in the name did not stop the match.
  EXPECT_TRUE(ReadIndex(dir.Join("index.db")).empty());
}

// The table has no binlog column, so the DELETE of this binlog's rows fails; the indexer must
// still close the database on that path, which the reopen below checks.
TEST(ConstructionTest, TableWithoutBinlogColumnFailsDeleteAndClosesDatabase) {
  TempDir dir;
  {
    auto db = db::Database::Open(dir.Join("index.db"));
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db->Execute("CREATE TABLE query (a INTEGER)").ok());
  }
  auto ix = NewBinlogIndexer(dir.path(), MagicOnlyBinlog(dir.Join("logs/binlog.000001")), "index.db", "balanced");
  ASSERT_FALSE(ix.ok());
  EXPECT_EQ(ix.error().action(), "failed to delete binlog data");
  EXPECT_NE(ix.error().message().find("binlog"), std::string::npos);
  // Closed: the file can be opened again in this process without harm.
  auto db = db::Database::Open(dir.Join("index.db"));
  ASSERT_TRUE(db.ok()) << db.error().message();
  // No statement file was made, so the failing DELETE comes before the file's creation.
  EXPECT_FALSE(Exists(dir.Join("queries_binlog.000001.parquet")));
}

TEST(ConstructionTest, DatabaseHeldByAnotherProcessFailsAtOpen) {
  TempDir dir;
  // The holder keeps the database locked from another process, so opening it here hits a
  // conflicting lock.
  testing::DatabaseHolder holder(dir.Join("index.db"));
  ASSERT_TRUE(holder.holding());
  auto ix = NewBinlogIndexer(dir.path(), MagicOnlyBinlog(dir.Join("logs/binlog.000001")), "index.db", "balanced");
  ASSERT_FALSE(ix.ok());
  EXPECT_EQ(ix.error().action(), "failed to open database");
  EXPECT_NE(ix.error().message().find("Conflicting lock"), std::string::npos) << ix.error().message();
}

TEST(ConstructionTest, StatementFilePathRules) {
  TempDir dir;
  // A non-empty directory in the way makes the creation fail.
  ASSERT_EQ(mkdir(dir.Join("queries_b.1.parquet").c_str(), 0755), 0);
  testing::WriteStringToFile(dir.Join("queries_b.1.parquet/x"), "x");
  // queries_b.1.parquet is a directory with a file in it, so it cannot be replaced by the
  // statement file.
  auto blocked = NewBinlogIndexer(dir.path(), MagicOnlyBinlog(dir.Join("logs/b.1")), "index.db", "balanced");
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().action(), "failed to create parquet file");
  // An empty directory in the way is removed and replaced by the file.
  ASSERT_EQ(mkdir(dir.Join("queries_b.2.parquet").c_str(), 0755), 0);
  auto replaced = NewBinlogIndexer(dir.path(), MagicOnlyBinlog(dir.Join("logs/b.2")), "index.db", "balanced");
  ASSERT_TRUE(replaced.ok()) << replaced.error().message();
  // The empty directory has become a regular file.
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.Join("queries_b.2.parquet")));
  ASSERT_TRUE((*replaced)->Close().ok());
  // "../x.db" puts the database beside the base directory.
  ASSERT_EQ(mkdir(dir.Join("base").c_str(), 0755), 0);
  auto beside = NewBinlogIndexer(dir.Join("base"), MagicOnlyBinlog(dir.Join("logs/b.3")), "../x.db", "balanced");
  ASSERT_TRUE(beside.ok());
  ASSERT_TRUE((*beside)->Close().ok());
  // x.db lands in dir, the parent of base.
  EXPECT_TRUE(Exists(dir.Join("x.db")));
  // An empty database file name names the base directory itself.
  auto none = NewBinlogIndexer(dir.Join("base"), MagicOnlyBinlog(dir.Join("logs/b.4")), "", "balanced");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().action(), "failed to open database");
}

TEST(RemoveTest, RemovesRowsAndFileOfOneBinlog) {
  TempDir dir;
  IndexStatements(dir.path(), MagicOnlyBinlog(dir.Join("a/binlog.000001")), {"INSERT INTO t VALUES (1)"});
  IndexStatements(dir.path(), MagicOnlyBinlog(dir.Join("a/binlog.000002")), {"INSERT INTO t VALUES (2)"});
  ASSERT_TRUE(Exists(dir.Join("queries_binlog.000001.parquet")));
  // Only the base name of the binlog argument counts: the directory and the trailing slashes are
  // dropped, so this removes binlog.000001 that was indexed from a/.
  ASSERT_TRUE(RemoveBinlogIndex(dir.path(), "/elsewhere/binlog.000001//", "index.db").ok());
  EXPECT_FALSE(Exists(dir.Join("queries_binlog.000001.parquet")));
  EXPECT_TRUE(Exists(dir.Join("queries_binlog.000002.parquet")));
  auto rows = ReadIndex(dir.Join("index.db"));
  ASSERT_EQ(rows.size(), 1u);
  // binlog.000002's row and statement file are untouched.
  EXPECT_EQ(rows[0].binlog, "binlog.000002");
  // Twice, and a binlog never indexed: success, nothing changes.
  EXPECT_TRUE(RemoveBinlogIndex(dir.path(), "binlog.000001", "index.db").ok());
  EXPECT_TRUE(RemoveBinlogIndex(dir.path(), "never.000009", "index.db").ok());
  EXPECT_EQ(ReadIndex(dir.Join("index.db")).size(), 1u);
}

TEST(RemoveTest, Failures) {
  TempDir dir;
  // A missing base directory fails when opening the database under it.
  auto missing = RemoveBinlogIndex(dir.Join("missing"), "binlog.000001", "index.db");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().action(), "failed to open database");
  // No database yet: an empty one is created, the DELETE fails, the statement file stays.
  testing::WriteStringToFile(dir.Join("queries_binlog.000001.parquet"), "x");
  auto notable = RemoveBinlogIndex(dir.path(), "binlog.000001", "index.db");
  ASSERT_FALSE(notable.ok());
  EXPECT_EQ(notable.error().action(), "failed to delete binlog data");
  EXPECT_TRUE(Exists(dir.Join("index.db")));
  // A failed DELETE leaves the statement file in place.
  EXPECT_TRUE(Exists(dir.Join("queries_binlog.000001.parquet")));
}

}  // namespace
}  // namespace quillon
