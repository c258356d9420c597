// Tests of event intake: which events make records, with which tables, sizes and row ids.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/testing/temp_dir.h"
#include "binlog/testing/binlog_builder.h"
#include "indexer/indexer.h"
#include "indexer/testing/index_reader.h"

namespace quillon {

// Reaches into the indexer where a test cannot get by feeding events.
struct IndexerTestPeer {
  // Sets the next row id directly, so the row-id limit can be reached without feeding about two
  // billion events.
  static void SetNextRowId(BinlogIndexer& ix, int32_t id) { ix.currentRowId = id; }
};

namespace {

using binlog::Event;
using testing::AnnotateEvent;
using testing::OtherEvent;
using testing::QueryEvent;
using testing::RowsEvent;
using testing::TableMapEvent;
using testing::TempDir;

// One expected batch record. Tables are compared as owned strings because the batch holds
// string_views into the indexer's string cache.
struct Want {
  int32_t row_id;
  std::string type;
  std::vector<std::pair<std::string, std::string>> tables;
  uint32_t timestamp;
  uint32_t size;
  std::string sql;
};

class IntakeTest : public ::testing::Test {
 protected:
  // The binlog file only has to pass NewBinlogIndexer's start check. The tests below feed events
  // straight to onBinlogEvent and read the batch before any flush.
  void SetUp() override {
    binlog::testing::BinlogBuilder().WriteTo(dir_.Join("binlog.000001"));
    auto ix = NewBinlogIndexer(dir_.path(), dir_.Join("binlog.000001"), "index.db", "balanced");
    ASSERT_TRUE(ix.ok()) << ix.error().message();
    ix_ = std::move(*ix);
  }
  void Feed(const std::vector<Event>& events) {
    // The ASSERT leaves only this helper, so a test keeps running after a rejected event. The
    // ASSERT still records the failure.
    for (const Event& e : events) ASSERT_TRUE(ix_->onBinlogEvent(e).ok());
  }
  void ExpectBatch(const std::vector<Want>& want) {
    const auto& batch = ix_->batch();
    ASSERT_EQ(batch.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      EXPECT_EQ(batch[i].RowId, want[i].row_id);
      EXPECT_EQ(batch[i].Metadata.Type, want[i].type);
      std::vector<std::pair<std::string, std::string>> tables;
      // Copies each view into a std::string so that the whole table list compares with one
      // EXPECT_EQ.
      for (const auto& t : batch[i].Metadata.Tables) tables.emplace_back(t.Database, t.Table);
      EXPECT_EQ(tables, want[i].tables);
      EXPECT_EQ(batch[i].Timestamp, want[i].timestamp);
      EXPECT_EQ(batch[i].EventSize, want[i].size);
      EXPECT_EQ(batch[i].SQL, want[i].sql);
    }
  }
  TempDir dir_;
  std::unique_ptr<BinlogIndexer> ix_;
};

TEST_F(IntakeTest, AnnotatedStatementTakesTablesAndSizesOfItsGroup) {
  Feed({AnnotateEvent("update t1 set a = 1", 7, 60), TableMapEvent("db1", "t1", 40),
        RowsEvent(binlog::kUpdateRowsEventV1, 30), OtherEvent(binlog::kXidEvent)});
  // The size is the annotation's own 60 plus the table map's 40 plus the rows event's 30, which
  // makes 130. The Xid event falls to the default case, which commits the pending statement. The
  // timestamp 7 comes from the annotation.
  ExpectBatch({{1, "UPDATE", {{"db1", "t1"}}, 7, 130, "update t1 set a = 1"}});
}

TEST_F(IntakeTest, TableMapsBeforeTheAnnotationCountButTheirSizesDoNot) {
  Feed({TableMapEvent("db1", "a", 40), AnnotateEvent("delete from a", 3, 50), TableMapEvent("db1", "b", 41),
        TableMapEvent("db1", "b", 41), RowsEvent(binlog::kDeleteRowsEventV1, 20), OtherEvent()});
  // The map of `a` came before the annotation. It stays in the table list because only a commit
  // clears the list, but the annotation resets the credited size to its own 50. So the size is 50
  // + 41 + 41 + 20 = 152, and the duplicate `b` is kept.
  ExpectBatch({{1, "DELETE", {{"db1", "a"}, {"db1", "b"}, {"db1", "b"}}, 3, 152, "delete from a"}});
}

TEST_F(IntakeTest, QueryEventIsRecordedBeforeThePendingAnnotatedStatement) {
  Feed({QueryEvent("BEGIN", "", 1, 70), AnnotateEvent("insert into t values (1)", 2, 50),
        TableMapEvent("", "t", 40), RowsEvent(binlog::kWriteRowsEventV1, 30), QueryEvent("COMMIT", "", 3, 69)});
  // COMMIT is recorded first and then ends the pending annotation, so COMMIT takes row id 2 and
  // the annotated statement takes row id 3. Its size is 50 + 40 + 30 = 120.
  ExpectBatch({{1, "OTHER", {}, 1, 70, "BEGIN"},
               {2, "OTHER", {}, 3, 69, "COMMIT"},
               {3, "INSERT", {{"", "t"}}, 2, 120, "insert into t values (1)"}});
  EXPECT_EQ(ix_->stringCacheSize(), 1u);  // "t" alone: empty names are never interned
}

TEST_F(IntakeTest, SeveralAnnotatedStatementsInOneTransactionEachKeepTheirTables) {
  Feed({QueryEvent("BEGIN"), AnnotateEvent("INSERT INTO orders VALUES (1)", 5, 50), TableMapEvent("shop", "orders"),
        RowsEvent(binlog::kWriteRowsEventV1), AnnotateEvent("UPDATE items SET qty = 1", 6, 51),
        TableMapEvent("shop", "items"), RowsEvent(binlog::kUpdateRowsEventV1),
        AnnotateEvent("DELETE FROM nothing_mapped", 7, 52), AnnotateEvent("DELETE FROM items", 8, 53),
        TableMapEvent("shop", "items"), RowsEvent(binlog::kDeleteRowsEventV1), OtherEvent(binlog::kXidEvent)});
  // Each new annotation commits the one before it with the tables mapped since then. "DELETE FROM
  // nothing_mapped" saw no table map, so it is dropped without using a row id, and the ids stay
  // contiguous.
  ExpectBatch({{1, "OTHER", {}, 1, 100, "BEGIN"},
               {2, "INSERT", {{"shop", "orders"}}, 5, 120, "INSERT INTO orders VALUES (1)"},
               {3, "UPDATE", {{"shop", "items"}}, 6, 121, "UPDATE items SET qty = 1"},
               {4, "DELETE", {{"shop", "items"}}, 8, 123, "DELETE FROM items"}});
}

TEST_F(IntakeTest, WhatRecordsNothing) {
  Feed({
      // Row changes without annotation: the boundary drops their table maps.
      TableMapEvent("db", "lost"), RowsEvent(), OtherEvent(binlog::kXidEvent),
      // An annotation followed directly by a boundary event.
      AnnotateEvent("insert into t values (1)"), OtherEvent(binlog::kGtidEvent),
      // A compressed Query event is a boundary of its own and records nothing.
      AnnotateEvent("insert into u values (1)"), TableMapEvent("db", "u"),
      [] { Event e = QueryEvent("INSERT INTO z VALUES (1)"); e.header.type = binlog::kQueryCompressedEvent; return e; }(),
      // Version 2 and compressed rows events are boundaries: only the sizes before count.
      AnnotateEvent("insert into v values (1)", 9, 50), TableMapEvent("db", "v", 40),
      RowsEvent(binlog::kWriteRowsEventV2, 30), RowsEvent(binlog::kWriteRowsEventV1, 30),
      AnnotateEvent("insert into w values (1)", 9, 50), TableMapEvent("db", "w", 40),
      RowsEvent(binlog::kWriteRowsCompressedEventV1, 30),
  });
  // The compressed Query event is handled by the default case, so it commits `u`. The V2 rows
  // event likewise commits `v` before any of its 30 bytes are counted. The V1 rows event that
  // follows has no pending annotation, and its 30 bytes are overwritten when the next annotation
  // sets its size.
  ExpectBatch({{1, "INSERT", {{"db", "u"}}, 1, 90, "insert into u values (1)"},
               {2, "INSERT", {{"db", "v"}}, 9, 90, "insert into v values (1)"},
               {3, "INSERT", {{"db", "w"}}, 9, 90, "insert into w values (1)"}});
}

TEST_F(IntakeTest, AnnotatedTypeIsTheKeywordTypeOnly) {
  Feed({AnnotateEvent(""), TableMapEvent("db", "a"), OtherEvent(),
        AnnotateEvent("/* c */ UPDATE a SET x = 1"), TableMapEvent("db", "a"), OtherEvent(),
        AnnotateEvent("REPLACE INTO a VALUES (1)"), TableMapEvent("db", "a"), OtherEvent(),
        AnnotateEvent("WITH c AS (SELECT 1) UPDATE a SET x = 1"), TableMapEvent("db", "a"), OtherEvent(),
        AnnotateEvent("INSERT INTO a VALUES (1) RETURNING x"), TableMapEvent("db", "a"), OtherEvent()});
  const auto& batch = ix_->batch();
  ASSERT_EQ(batch.size(), 5u);
  // An annotation's type comes from the keyword check of its text alone. An empty text, a leading
  // comment, REPLACE and WITH all give OTHER here. Each of the five statements still carries its
  // one table map.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(batch[i].Metadata.Type, "OTHER") << i;
  EXPECT_EQ(batch[4].Metadata.Type, "INSERT");
  for (const auto& q : batch) EXPECT_EQ(q.Metadata.Tables.size(), 1u);
}

TEST_F(IntakeTest, PendingSizeWrapsModulo32Bits) {
  Feed({AnnotateEvent("insert into t values (1)", 1, 0xFFFFFFF0u), TableMapEvent("db", "t", 0x20), OtherEvent()});
  ASSERT_EQ(ix_->batch().size(), 1u);
  // The credited size is a uint32_t, so 0xFFFFFFF0 + 0x20 = 0x1_0000_0010 keeps only its low 32
  // bits, which are 0x10.
  EXPECT_EQ(ix_->batch()[0].EventSize, 0x10u);
}

TEST_F(IntakeTest, RowIdsEndAt2147483647) {
  IndexerTestPeer::SetNextRowId(*ix_, 2147483646);
  // BEGIN takes 2147483646 and COMMIT takes 2147483647. Giving out 2147483647 marks the row ids as
  // exhausted instead of incrementing past the int32 range.
  Feed({QueryEvent("BEGIN"), QueryEvent("COMMIT")});
  ASSERT_EQ(ix_->batch().size(), 2u);
  EXPECT_EQ(ix_->batch()[1].RowId, 2147483647);
  // The third record is refused in appendRecord. The stored intake error is returned from
  // onBinlogEvent, and the batch keeps its two records.
  Status st = ix_->onBinlogEvent(QueryEvent("BEGIN"));
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "too many statements: row ids beyond 2147483647 in one binlog");
  EXPECT_EQ(ix_->batch().size(), 2u);
}

// Start over real files built event by event.
class StartTest : public ::testing::Test {
 protected:
  std::string Index(const binlog::testing::BinlogBuilder& b, const std::string& mode = "balanced") {
    std::string path = dir_.Join("binlog.000001");
    b.WriteTo(path);
    auto ix = NewBinlogIndexer(dir_.path(), path, "index.db", mode);
    EXPECT_TRUE(ix.ok());
    Status st = (*ix)->Start();
    // Start returns before its own Close on a parse or flush failure, so this Close is what
    // flushes the rest of the batch and completes the outputs.
    if (!st.ok()) (void)(*ix)->Close();
    return st.ok() ? "" : st.error().message();
  }
  TempDir dir_;
};

TEST_F(StartTest, FormatDescriptionOnlyGivesEmptyStatementFile) {
  binlog::testing::BinlogBuilder b;
  b.FormatDescription();
  // With no records, Close's flush returns before writing anything. Closing the writer still
  // leaves a readable statement file with zero rows.
  EXPECT_EQ(Index(b), "");
  EXPECT_TRUE(testing::ReadStatements(dir_.Join("queries_binlog.000001.parquet")).empty());
}

TEST_F(StartTest, AnnotatedStatementEndingTheFileIsRecorded) {
  binlog::testing::BinlogBuilder b;
  b.FormatDescription();
  b.AnnotateRows("insert into t values (1)", {.timestamp = 11});
  b.TableMap(7, "db", "t");
  b.Rows(binlog::kWriteRowsEventV1, 7, 1);
  // The annotated statement is still pending when the parse ends. Start commits it before the
  // final flush, so it reaches the index with timestamp 11.
  EXPECT_EQ(Index(b), "");
  auto rows = testing::ReadIndex(dir_.Join("index.db"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].type, "INSERT");
  EXPECT_EQ(rows[0].timestamp, 11);
}

TEST_F(StartTest, ParseFailureKeepsEarlierFlushesAndCloseWritesTheRest) {
  binlog::testing::BinlogBuilder b;
  b.FormatDescription();
  for (int i = 0; i < 150; ++i) b.Query("db", "INSERT INTO t VALUES (" + std::to_string(i) + ")");
  b.Rows(binlog::kWriteRowsEventV1, 99, 1);  // names no mapped table
  std::string err = Index(b, "low-memory");
  // The parse failure is reported from Start ahead of any flush of the records still batched.
  EXPECT_EQ(err.rfind("failed to parse binlog: ", 0), 0u) << err;
  // 100 were flushed by count during the parse; Close flushed the other 50.
  EXPECT_EQ(testing::ReadIndex(dir_.Join("index.db")).size(), 150u);
  EXPECT_EQ(testing::ReadStatements(dir_.Join("queries_binlog.000001.parquet")).size(), 150u);
}

TEST_F(StartTest, OutOfRangeTimestampEndsTheRunWithFlushError) {
  binlog::testing::BinlogBuilder b;
  b.FormatDescription();
  b.Query("db", "INSERT INTO t VALUES (1)", {.timestamp = 2147483647u});
  b.Query("db", "INSERT INTO t VALUES (2)", {.timestamp = 2147483648u});
  // 2147483647 is the largest value an INTEGER column takes, and 2147483648 is one past it. The
  // first count-triggered flush finds that value, sets the fatal flush error and rolls back the
  // whole batch, the in-range row included.
  for (int i = 0; i < 200; ++i) b.Query("db", "INSERT INTO t VALUES (3)");
  ::testing::internal::CaptureStdout();
  std::string err = Index(b, "low-memory");
  std::string out = ::testing::internal::GetCapturedStdout();
  // The fatal error stops the parse through onBinlogEvent. Start then reports it as a flush
  // failure without calling Close, and the test's Close makes the single further attempt.
  EXPECT_EQ(err.rfind("failed to flush: failed to insert queries: ", 0), 0u) << err;
  // One warning, from Close's flush; none per recorded statement.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_TRUE(testing::ReadIndex(dir_.Join("index.db")).empty());
}

TEST(StatementFileCheckTest, FileReplacedOrRemovedDuringTheRunFailsTheClose) {
  // Runs the same check twice: once with the whole base directory removed, and once with another
  // file renamed over the statement file's path.
  for (const bool removeDirectory : {false, true}) {
    SCOPED_TRACE(removeDirectory ? "base directory removed" : "statement file replaced");
    TempDir dir;
    const std::string base = dir.Join("base");
    std::filesystem::create_directory(base);
    binlog::testing::BinlogBuilder b;
    b.FormatDescription();
    b.Query("db", "INSERT INTO t VALUES (1)");
    b.WriteTo(dir.Join("binlog.000001"));
    // The database lies beside the base directory, so that only the statement file goes.
    auto ix = NewBinlogIndexer(base, dir.Join("binlog.000001"), "../index.db", "balanced");
    ASSERT_TRUE(ix.ok()) << ix.error().message();
    const std::string parquet = base + "/queries_binlog.000001.parquet";
    if (removeDirectory) {
      // The writer keeps its open descriptor, so writing and closing still succeed. Only the check
      // of the path against the written file fails, because the link count is zero or the path no
      // longer names that file.
      std::filesystem::remove_all(base);
    } else {
      testing::WriteStringToFile(dir.Join("other"), "another run's file");
      // rename puts a different inode at the same path, so the device and inode comparison with
      // the written file fails.
      std::filesystem::rename(dir.Join("other"), parquet);
    }
    Status st = (*ix)->Start();
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message(),
              "failed to close: the statement file " + parquet + " was replaced or removed during the run");
    // Start's final flush committed the row before Close ran its check, so the index row survives
    // even though the close fails.
    EXPECT_EQ(testing::ReadIndex(dir.Join("index.db")).size(), 1u);
  }
}

}  // namespace
}  // namespace quillon
