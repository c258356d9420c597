// Tests of batch flushing and closing against a real index database and statement file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "base/testing/temp_dir.h"
#include "binlog/testing/binlog_builder.h"
#include "db/duckdb.h"
#include "indexer/indexer.h"
#include "indexer/testing/index_reader.h"

namespace quillon {
namespace {

using testing::AnnotateEvent;
using testing::OtherEvent;
using testing::QueryEvent;
using testing::ReadIndex;
using testing::ReadStatements;
using testing::TableMapEvent;
using testing::TempDir;

// Each test gets its own temporary directory; Make writes a magic-only binlog under logs/ and
// opens an indexer whose database and statement file sit in that directory.
class FlushTest : public ::testing::Test {
 protected:
  std::unique_ptr<BinlogIndexer> Make(const std::string& mode, const std::string& binlog = "binlog.000001") {
    const std::string binlogPath = dir_.Join("logs/" + binlog);
    std::filesystem::create_directories(dir_.Join("logs"));
    binlog::testing::BinlogBuilder().WriteTo(binlogPath);  // the magic alone
    auto ix = NewBinlogIndexer(dir_.path(), binlogPath, "index.db", mode);
    EXPECT_TRUE(ix.ok()) << ix.error().message();
    // On failure the EXPECT records the error and nullptr is returned.
    return ix.ok() ? std::move(*ix) : nullptr;
  }
  // One annotated statement with the given tables, recorded at its XID event.
  void Annotated(BinlogIndexer& ix, const std::string& sql,
                 const std::vector<std::pair<std::string, std::string>>& tables, uint32_t ts = 1,
                 uint32_t size = 50) {
    // The record is complete only at the closing non-table event; ts and size are the annotation's
    // timestamp and event size.
    ASSERT_TRUE(ix.onBinlogEvent(AnnotateEvent(sql, ts, size)).ok());
    for (const auto& [d, t] : tables) ASSERT_TRUE(ix.onBinlogEvent(TableMapEvent(d, t)).ok());
    ASSERT_TRUE(ix.onBinlogEvent(OtherEvent()).ok());
  }
  std::string DbPath() const { return dir_.Join("index.db"); }
  std::string ParquetPath(const std::string& binlog = "binlog.000001") const {
    return dir_.Join("queries_" + binlog + ".parquet");
  }
  TempDir dir_;
};

TEST_F(FlushTest, CountTriggerAtBatchSizePerMode) {
  // With batch sizes 100, 1000 and 10000, size − 1 records stay pending and the size-th triggers a
  // flush that empties the batch and zeroes the memory estimate. BEGIN makes a statement record
  // with no table.
  for (auto [mode, size] : {std::pair{"low-memory", 100}, {"balanced", 1000}, {"high-compression", 10000}}) {
    auto ix = Make(mode);
    for (int i = 1; i < size; ++i) ASSERT_TRUE(ix->onBinlogEvent(QueryEvent("BEGIN")).ok());
    EXPECT_EQ(ix->batch().size(), static_cast<size_t>(size - 1)) << mode;
    ASSERT_TRUE(ix->onBinlogEvent(QueryEvent("BEGIN")).ok());
    EXPECT_EQ(ix->batch().size(), 0u) << mode;
    EXPECT_EQ(ix->memoryEstimate(), 0);
    ASSERT_TRUE(ix->Close().ok());
    // Close completes the statement file, which then holds every one of the `size` records.
    EXPECT_EQ(ReadStatements(ParquetPath()).size(), static_cast<size_t>(size)) << mode;
  }
}

TEST_F(FlushTest, MemoryTriggerIsStrictlyGreaterThanLimit) {
  // Limits of 2 MiB, 10 MiB and 100 MiB. Text of limit − 32 bytes with one table entry gives an
  // estimate of exactly the limit, e.g. 2097120 + 32 = 2097152 for low-memory, which does not
  // flush; limit − 31 gives 2097153, one over, which does.
  for (auto [mode, limit] : {std::pair{"low-memory", 2097152}, {"balanced", 10485760}, {"high-compression", 104857600}}) {
    auto ix = Make(mode);
    Annotated(*ix, std::string(static_cast<size_t>(limit - 32), 'x'), {{"db", "t"}});
    EXPECT_EQ(ix->batch().size(), 1u) << mode;
    EXPECT_EQ(ix->memoryEstimate(), limit);
    // The explicit flush clears the first record so the second one is measured alone.
    ASSERT_TRUE(ix->flush().ok());
    Annotated(*ix, std::string(static_cast<size_t>(limit - 31), 'y'), {{"db", "t"}});
    EXPECT_EQ(ix->batch().size(), 0u) << mode;
    ASSERT_TRUE(ix->Close().ok());
  }
}

TEST_F(FlushTest, EmptyBatchKeepsEverything) {
  auto ix = Make("low-memory");
  // The entry put in the string cache must survive flushing an empty batch.
  ix->internString("kept");
  ASSERT_TRUE(ix->flush().ok());
  EXPECT_EQ(ix->stringCacheSize(), 1u);
  // A transaction already open on the connection makes BEGIN fail, even for an empty batch.
  ASSERT_TRUE(ix->indexDatabase().Execute("BEGIN TRANSACTION").ok());
  // The flush still issues BEGIN, so it fails with the begin action.
  auto st = ix->flush();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().action(), "failed to begin db transaction");
  // Rolled back so that Close can run its own transaction.
  ASSERT_TRUE(ix->indexDatabase().Execute("ROLLBACK").ok());
  ASSERT_TRUE(ix->Close().ok());
  EXPECT_TRUE(ReadStatements(ParquetPath()).empty());
}

TEST_F(FlushTest, IndexRowsHoldEveryEntryByteForByte) {
  // The quote and backslash in the binlog name must reach the index rows and the statement file's
  // name unchanged.
  auto ix = Make("balanced", "it's\\bin.000001");
  ASSERT_TRUE(ix->onBinlogEvent(QueryEvent("COMMIT")).ok());  // no table entry: no index row
  // Two table maps naming the same table give two identical index rows; the lowercase update gives
  // type UPDATE, and 2147483647 is the largest value an INTEGER column holds.
  Annotated(*ix, "update t1, t1 set a = 1", {{"d'b\\", "t'1"}, {"d'b\\", "t'1"}}, 2147483647, 77);
  // Empty SQL and empty names give type OTHER, and the names are stored as empty strings, not
  // NULL, as the query below checks.
  Annotated(*ix, "", {{"", ""}}, 5, 9);
  ASSERT_TRUE(ix->flush().ok());
  EXPECT_TRUE(ix->batch().empty());
  ASSERT_TRUE(ix->Close().ok());
  using testing::IndexRow;
  // Row ids count every statement, so COMMIT takes id 1 yet has no index row; event_size adds 40
  // per table map to the annotation's size, e.g. 9 + 40 = 49.
  std::vector<IndexRow> want = {
      {"it's\\bin.000001", "d'b\\", "t'1", 2147483647, "UPDATE", 2, 157},  // 77 plus two table maps of 40
      {"it's\\bin.000001", "d'b\\", "t'1", 2147483647, "UPDATE", 2, 157},  // 77 plus two table maps of 40
      {"it's\\bin.000001", "", "", 5, "OTHER", 3, 49},
  };
  EXPECT_EQ(ReadIndex(DbPath()), want);
  EXPECT_EQ(testing::QueryInt(DbPath(), "SELECT count(*) FROM query WHERE db_name IS NULL OR table_name IS NULL"), 0);
  std::vector<testing::StatementRow> statements = {{1, "COMMIT"}, {2, "update t1, t1 set a = 1"}, {3, ""}};
  EXPECT_EQ(ReadStatements(ParquetPath("it's\\bin.000001")), statements);
}

// Rows go into an existing table by column name, so column order does not matter and an extra
// column takes its default.
TEST_F(FlushTest, ExistingTableIsFilledByColumnName) {
  const struct {
    const char* name;
    const char* createTable;
  } cases[] = {
      {"other order",
       "CREATE TABLE query (event_size INTEGER, row_id INTEGER, type VARCHAR, timestamp INTEGER,"
       " table_name VARCHAR, db_name VARCHAR, binlog VARCHAR)"},
      {"one more column with a default",
       "CREATE TABLE query (note VARCHAR DEFAULT 'none', binlog VARCHAR, db_name VARCHAR, table_name VARCHAR,"
       " timestamp INTEGER, type VARCHAR, row_id INTEGER, event_size INTEGER)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new database file for each case, made before the indexer opens it.
    std::filesystem::remove(DbPath());
    {
      auto db = db::Database::Open(DbPath());
      ASSERT_TRUE(db.ok());
      ASSERT_TRUE(db->Execute(c.createTable).ok());
    }
    auto ix = Make("balanced");
    Annotated(*ix, "update t1 set a = 1", {{"db1", "t1"}}, 7, 60);
    Annotated(*ix, "delete from t2", {{"db2", "t2"}}, 8, 61);
    ASSERT_TRUE(ix->flush().ok());
    ASSERT_TRUE(ix->Close().ok());
    // Sizes 60 and 61 plus one table map of 40 give 100 and 101.
    const std::vector<testing::IndexRow> want = {
        {"binlog.000001", "db1", "t1", 7, "UPDATE", 1, 100},
        {"binlog.000001", "db2", "t2", 8, "DELETE", 2, 101},
    };
    EXPECT_EQ(ReadIndex(DbPath()), want);
  }
  // The extra column was filled with its default for both rows.
  EXPECT_EQ(testing::QueryInt(DbPath(), "SELECT count(*) FROM query WHERE note = 'none'"), 2);
}

TEST_F(FlushTest, FailedInsertChangesNothingAndRetryWritesEverythingOnce) {
  auto ix = Make("low-memory");
  Annotated(*ix, "insert into t values (1)", {{"db", "t"}});
  Annotated(*ix, "delete from u", {{"db", "u"}});
  const int64_t memory = ix->memoryEstimate();
  const size_t cache = ix->stringCacheSize();
  // Renaming the table makes the insert inside the flush fail.
  ASSERT_TRUE(ix->indexDatabase().Execute("ALTER TABLE query RENAME TO query_away").ok());
  auto st = ix->flush();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().action(), "failed to insert queries");
  // A failed flush leaves the batch, its memory estimate and the string cache just as they were,
  // and no row reaches the table.
  EXPECT_EQ(ix->batch().size(), 2u);
  EXPECT_EQ(ix->memoryEstimate(), memory);
  EXPECT_EQ(ix->stringCacheSize(), cache);
  EXPECT_EQ(*ix->indexDatabase().QueryInt("SELECT count(*) FROM query_away"), 0);
  ASSERT_TRUE(ix->indexDatabase().Execute("ALTER TABLE query_away RENAME TO query").ok());
  // With the table back, the next flush writes the two kept records and the new one once each,
  // with ids 1 to 3 in order.
  Annotated(*ix, "update v set a = 2", {{"db", "v"}});
  ASSERT_TRUE(ix->flush().ok());
  ASSERT_TRUE(ix->Close().ok());
  auto rows = ReadIndex(DbPath());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].table_name, "t");
  EXPECT_EQ(rows[2].table_name, "v");
  std::vector<testing::StatementRow> statements = {
      {1, "insert into t values (1)"}, {2, "delete from u"}, {3, "update v set a = 2"}};
  EXPECT_EQ(ReadStatements(ParquetPath()), statements);
}

TEST_F(FlushTest, FailingFlushesAreRetriedOncePerBatchAndBatchStorageIsTrimmed) {
  auto ix = Make("low-memory");
  // With the table gone, every flush attempt fails and is reported as a warning on stdout.
  ASSERT_TRUE(ix->indexDatabase().Execute("ALTER TABLE query RENAME TO query_away").ok());
  ::testing::internal::CaptureStdout();
  for (int i = 0; i < 201; ++i) Annotated(*ix, "insert into t values (1)", {{"db", "t"}});
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(ix->batch().size(), 201u);
  EXPECT_EQ(out.rfind("[WARN] failed to flush: failed to insert queries: ", 0), 0u) << out;
  // With 201 records and a batch size of 100, retries come only at the 100th and 200th records,
  // not at every record after the first failure, so the batch grows to 201.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);  // at the 100th and the 200th record
  ASSERT_TRUE(ix->indexDatabase().Execute("ALTER TABLE query_away RENAME TO query").ok());
  ASSERT_TRUE(ix->flush().ok());
  // Once the batch is written, the capacity is back to the mode's 100 although 201 records were
  // held.
  EXPECT_EQ(ix->batchCapacity(), 100u);
  ASSERT_TRUE(ix->Close().ok());
  EXPECT_EQ(ReadIndex(DbPath()).size(), 201u);
  EXPECT_EQ(ReadStatements(ParquetPath()).size(), 201u);
}

TEST_F(FlushTest, BatchHeldPastTheBoundEndsTheRun) {
  // Retries come one batch apart, by count or by text: the third failure ends the run.
  const struct {
    const char* name;
    int records;
    size_t textSize;
  } cases[] = {{"by count", 300, 30}, {"by text", 3, 2097152 - 32 + 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(DbPath());
    auto ix = Make("low-memory");
    ASSERT_TRUE(ix->indexDatabase().Execute("ALTER TABLE query RENAME TO query_away").ok());
    const std::string text = "insert into t values ('" + std::string(c.textSize - 25, 'x') + "')";
    ::testing::internal::CaptureStdout();
    for (int i = 1; i < c.records; ++i) Annotated(*ix, text, {{"db", "t"}});
    // The last record is fed by hand so that the status of its closing event can be checked.
    ASSERT_TRUE(ix->onBinlogEvent(AnnotateEvent(text)).ok());
    ASSERT_TRUE(ix->onBinlogEvent(TableMapEvent("db", "t")).ok());
    Status ended = ix->onBinlogEvent(OtherEvent());
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    ASSERT_FALSE(ended.ok());
    EXPECT_EQ(ended.error().action(), "failed to insert queries");
    // The failing batch is kept whole, all c.records of it.
    EXPECT_EQ(ix->batch().size(), static_cast<size_t>(c.records));
    ::testing::internal::CaptureStdout();
    (void)ix->Close();
    ::testing::internal::GetCapturedStdout();
    // Complete, with what the writer took: nothing, as every attempt failed before the write.
    EXPECT_TRUE(ReadStatements(ParquetPath()).empty());
  }
}

TEST_F(FlushTest, OutOfRangeValueEndsTheRun) {
  auto ix = Make("balanced");
  Annotated(*ix, "insert into t values (1)", {{"db", "t"}});
  // 2147483648 is one past the INTEGER range, so the whole batch's insert fails, the valid first
  // record included.
  ASSERT_TRUE(ix->onBinlogEvent(AnnotateEvent("insert into t values (2)", 2147483648u)).ok());
  ASSERT_TRUE(ix->onBinlogEvent(TableMapEvent("db", "t")).ok());
  ASSERT_TRUE(ix->onBinlogEvent(OtherEvent()).ok());
  auto st = ix->flush();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().action(), "failed to insert queries");
  EXPECT_NE(st.error().message().find("2147483648"), std::string::npos);
  // The next event hands the error back, which ends the parse.
  EXPECT_FALSE(ix->onBinlogEvent(OtherEvent()).ok());
  // Close still succeeds after the run has ended.
  ASSERT_TRUE(ix->Close().ok());
  // Neither record reached the index.
  EXPECT_TRUE(ReadIndex(DbPath()).empty());
}

// Thresholds per mode: low-memory keeps 1000 entries and replaces the cache at 1001, balanced
// keeps 10000 and replaces at 10001, and high-compression still keeps 20001.
TEST_F(FlushTest, StringCacheReplacementPerMode) {
  struct Case {
    const char* mode;
    int entries;
    bool replaced;
  } cases[] = {{"low-memory", 1000, false},    {"low-memory", 1001, true}, {"balanced", 10000, false},
               {"balanced", 10001, true},      {"high-compression", 20001, false}};
  for (const auto& c : cases) {
    auto ix = Make(c.mode);
    Annotated(*ix, "insert into t values (1)", {{"db", "t"}});  // 2 entries
    // Fills the cache up to c.entries, counting the two entries from the record.
    for (int i = 2; i < c.entries; ++i) ix->internString("name" + std::to_string(i));
    ASSERT_EQ(ix->stringCacheSize(), static_cast<size_t>(c.entries));
    ASSERT_TRUE(ix->flush().ok());
    // A replacement leaves the cache empty right after the flush.
    EXPECT_EQ(ix->stringCacheSize(), c.replaced ? 0u : static_cast<size_t>(c.entries)) << c.mode << " " << c.entries;
    // Names handed out before the replacement stay valid in later records.
    ASSERT_TRUE(ix->Close().ok());
    EXPECT_EQ(ReadIndex(DbPath())[0].db_name, "db");
  }
}

TEST_F(FlushTest, CloseIsIdempotentAndCompletesFileWhenFlushCannotBegin) {
  auto ix = Make("high-compression");
  Annotated(*ix, "insert into t values (1)", {{"db", "t"}});
  ASSERT_TRUE(ix->flush().ok());
  Annotated(*ix, "insert into t values (2)", {{"db", "t"}});
  // An open transaction makes the flush in Close fail at BEGIN; Close warns once and still
  // completes the statement file with what was flushed before.
  ASSERT_TRUE(ix->indexDatabase().Execute("BEGIN TRANSACTION").ok());
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(ix->Close().ok());
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("[WARN] failed to flush: failed to begin db transaction: ", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
  ::testing::internal::CaptureStdout();
  // A second Close succeeds and prints nothing.
  ASSERT_TRUE(ix->Close().ok());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ReadIndex(DbPath()).size(), 1u);
  std::vector<testing::StatementRow> statements = {{1, "insert into t values (1)"}};
  EXPECT_EQ(ReadStatements(ParquetPath()), statements);
  // No page-buffer file named tmp_buffers.* may be left in the base directory.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(entry.path().filename().string().rfind("tmp_buffers.", 0), std::string::npos) << entry.path();
}

TEST_F(FlushTest, EmptyRunLeavesValidEmptyStatementFile) {
  auto ix = Make("balanced");
  ASSERT_TRUE(ix->Close().ok());
  EXPECT_TRUE(ReadStatements(ParquetPath()).empty());
  std::string bytes = testing::ReadFileToString(ParquetPath());
  // A Parquet file starts and ends with the PAR1 magic; 12 bytes is the least that holds both
  // magics and the footer length between them.
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(bytes.substr(0, 4), "PAR1");
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "PAR1");
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// Rows the writer already took before a failed flush must not be written again when the batch is
// retried.
TEST(FlushRetryTest, RecordsTheWriterTookAreNotHandedAgain) {
  testing::TempDir dir;
  const std::string base = dir.Join("base"), moved = dir.Join("moved");
  std::filesystem::create_directory(base);
  binlog::testing::BinlogBuilder().WriteTo(dir.Join("binlog.000001"));
  // high-compression flushes every 10000 records.
  auto made = NewBinlogIndexer(base, dir.Join("binlog.000001"), "index.db", "high-compression");
  ASSERT_TRUE(made.ok()) << made.error().message();
  BinlogIndexer& ix = **made;
  auto feed = [&](int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(ix.onBinlogEvent(QueryEvent("BEGIN")).ok());
  };
  feed(5000);
  ASSERT_TRUE(ix.flush().ok());
  feed(40000);  // four flushes by count; the writer holds 45000 rows of its first row group
  ASSERT_EQ(ix.batch().size(), 0u);
  // The next flush fills the row group at its 5000th record; writing the group needs a
  // page-buffer file in the base directory, which is gone for now.
  std::filesystem::rename(base, moved);
  ::testing::internal::CaptureStdout();
  // These 10000 records trigger one flush that fails while writing the row group; a warning is
  // printed and the whole batch is kept.
  feed(10000);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("[WARN] failed to flush: ", 0), 0u) << out;
  EXPECT_EQ(ix.batch().size(), 10000u);
  std::filesystem::rename(moved, base);
  // With the directory back the retry succeeds, and the check below needs ids 1 to 55000 each once
  // and in order, so the 5000 records the writer took before the failure are not handed to it
  // again.
  ASSERT_TRUE(ix.flush().ok());
  ASSERT_TRUE(ix.Close().ok());
  auto rows = ReadStatements(base + "/queries_binlog.000001.parquet");
  ASSERT_EQ(rows.size(), 55000u);
  for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i].id, static_cast<int64_t>(i + 1));
}

}  // namespace
}  // namespace quillon
