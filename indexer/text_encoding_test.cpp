// Texts and names that are not UTF-8 reach both outputs as valid UTF-8; valid ones unchanged.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "base/testing/temp_dir.h"
#include "base/utf8.h"
#include "binlog/testing/binlog_builder.h"
#include "indexer/indexer.h"
#include "indexer/testing/index_reader.h"

namespace quillon {
namespace {

using namespace std::string_literals;
using testing::IndexRow;
using testing::StatementRow;
using testing::TempDir;

// Each invalid byte in the expectations below becomes one U+FFFD, which is three bytes.
const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// The path is wrapped in single quotes for the shell. The result is the script's exit status, or
// -1 if it did not exit normally.
int RunParquetChecker(const std::string& path) {
  const std::string cmd = std::string("node ") + QUILLON_SOURCE_DIR + "/parquet/testing/check_parquet.mjs '" + path +
                          "' > /dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TextEncodingTest, BothOutputsHoldUtf8AndValidTextsStayByteForByte) {
  binlog::testing::BinlogBuilder b;
  b.FormatDescription();
  // Both the schema and the string literal carry a lone 0xE9 byte, which is not valid UTF-8.
  b.Query("caf\xE9" "db", "INSERT INTO t1 VALUES ('Ren\xE9" "e')", {.timestamp = 10});
  b.Query("shop", "INSERT INTO caf\xE9 VALUES (1)", {.timestamp = 11});
  // The s suffix keeps the embedded NUL. NUL is valid UTF-8 and stays, while 0xFF, 0xFE and 0x80
  // each become one U+FFFD.
  b.Query("shop", "INSERT INTO t2 VALUES (_binary '\x00\xFF\xFE\x80" "ab')"s, {.timestamp = 12});
  // Valid multi-byte UTF-8 must come through byte for byte.
  b.Query("shop", "INSERT INTO t3 VALUES ('Zo\xC3\xAB \xE2\x82\xAC')", {.timestamp = 13});
  b.AnnotateRows("UPDATE t4 SET a = 'na\xEFve'", {.timestamp = 14});
  // The annotated UPDATE takes its database and table from this table map, so both names are
  // sanitized in the index row.
  b.TableMap(7, "caf\xE9" "db", "t\xE9" "4");
  b.Rows(binlog::kUpdateRowsEventV1, 7, 1);
  b.Xid(1);
  b.Query("caf\xE9" "db", "DELETE FROM t5 WHERE id = 1", {.timestamp = 15});

  const std::string cafe = "caf" + R + "db";
  const std::vector<StatementRow> wantStatements = {
      {1, "INSERT INTO t1 VALUES ('Ren" + R + "e')"},
      {2, "INSERT INTO caf" + R + " VALUES (1)"},
      {3, "INSERT INTO t2 VALUES (_binary '\x00"s + R + R + R + "ab')"},
      {4, "INSERT INTO t3 VALUES ('Zo\xC3\xAB \xE2\x82\xAC')"},
      {5, "UPDATE t4 SET a = 'na" + R + "ve'"},
      {6, "DELETE FROM t5 WHERE id = 1"},
  };
  // The same binlog and the same expectations hold in all three modes.
  for (const char* mode : {"low-memory", "balanced", "high-compression"}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    const std::string binlogPath = dir.Join("binlog.000001");
    b.WriteTo(binlogPath);
    ::testing::internal::CaptureStdout();
    auto ix = NewBinlogIndexer(dir.path(), binlogPath, "index.db", mode);
    ASSERT_TRUE(ix.ok()) << ix.error().message();
    Status st = (*ix)->Start();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(st.ok()) << st.error().message();
    // Start must print nothing to stdout, even for names and texts it has to sanitize.
    EXPECT_EQ(printed, "");

    // row_id numbers the six statements. The table map, rows and Xid events add no rows of their
    // own.
    const std::vector<IndexRow> wantIndex = {
        {"binlog.000001", cafe, "t1", 10, "INSERT", 1, 0},
        {"binlog.000001", "shop", "caf" + R, 11, "INSERT", 2, 0},
        {"binlog.000001", "shop", "t2", 12, "INSERT", 3, 0},
        {"binlog.000001", "shop", "t3", 13, "INSERT", 4, 0},
        {"binlog.000001", cafe, "t" + R + "4", 14, "UPDATE", 5, 0},
        {"binlog.000001", cafe, "t5", 15, "DELETE", 6, 0},
    };
    std::vector<IndexRow> index = testing::ReadIndex(dir.Join("index.db"));
    for (IndexRow& row : index) {
      EXPECT_TRUE(IsValidUtf8(row.db_name) && IsValidUtf8(row.table_name)) << row;
      row.event_size = 0;  // sizes are the builder's business
    }
    EXPECT_EQ(index, wantIndex);

    // The statement file's name is derived from the binlog's file name.
    const std::string parquet = dir.Join("queries_binlog.000001.parquet");
    const std::vector<StatementRow> statements = testing::ReadStatements(parquet);
    EXPECT_EQ(statements, wantStatements);
    for (const StatementRow& row : statements) EXPECT_TRUE(IsValidUtf8(row.query)) << row;
    // A second reader must accept the file as well, besides DuckDB.
    EXPECT_EQ(RunParquetChecker(parquet), 0);
  }
}

}  // namespace
}  // namespace quillon
