// BinlogIndexer: indexes one binlog file into the index database and its statement file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file.h"
#include "base/result.h"
#include "binlog/reader.h"
#include "db/duckdb.h"
#include "indexer/modes.h"
#include "indexer/query_type.h"
#include "indexer/string_cache.h"
#include "parquet/writer.h"
#include "sql/parser.h"

namespace quillon {

// One table a statement names. Non-empty names are copies held by the string cache.
struct SQLTable {
  std::string_view Database;
  std::string_view Table;  // empty when only the database is known
};

struct SQLSourceMetadata {
  StatementType Type = kTypeOther;
  std::vector<SQLTable> Tables;
};

// One recorded statement of the batch.
struct Query {
  uint32_t Timestamp = 0;
  SQLSourceMetadata Metadata;
  int32_t RowId = 0;
  uint32_t EventSize = 0;
  std::string SQL;
};

class BinlogIndexer;

// The statement that creates the index table `query` when it is missing:
// "\nCREATE TABLE IF NOT EXISTS query (\n\tbinlog VARCHAR,\n ... \tevent_size INTEGER\n)\n".
std::string CreateIndexTableSQL();

// Builds the indexer for one `add` run: checks the base directory and that the binlog file
// opens and starts with the binlog magic, opens the index database with the mode's settings, makes sure the table `query` exists, deletes this
// binlog's old rows and replaces its statement file.
Result<std::unique_ptr<BinlogIndexer>> NewBinlogIndexer(const std::string& basePath,
                                                        const std::string& binlogPath,
                                                        const std::string& databaseFilename,
                                                        const std::string& compressionMode);

// Deletes one binlog's rows from the index database and then its statement file.
Status RemoveBinlogIndex(const std::string& basePath, const std::string& binlogPath,
                         const std::string& databaseFilename);

class BinlogIndexer {
 public:
  BinlogIndexer(const BinlogIndexer&) = delete;
  BinlogIndexer& operator=(const BinlogIndexer&) = delete;
  ~BinlogIndexer();

  // Reads the whole binlog, records its statements, runs the final flush and closes.
  Status Start();
  // Flushes what the batch holds, completes and closes the statement file and closes the
  // database; warnings go to standard output. Runs once; later calls do nothing and
  // succeed. Returns the first failure of the steps that complete the outputs (writer,
  // statement file, database), so a caller can tell an incomplete statement file; a
  // statement file whose path no longer names the file written is such a failure too.
  Status Close();

  // Statement classification from the parsed statement.
  SQLSourceMetadata ExtractSQLMetadata(StatementType stmtType, std::string_view sql,
                                       std::string_view defaultDatabase);

  // Event intake, batching and flushing; public so that tests can drive them directly.
  Status onBinlogEvent(const binlog::Event& event);
  void commitAnnotateRowsEvent();
  void flushIfNeeded();
  Status flush();
  std::string_view internString(std::string_view text) { return stringCache.Intern(text); }

  // Test hooks: read access to the state, and the open index database for tests that make
  // it fail on purpose. The tool itself never calls these.
  const std::vector<Query>& batch() const { return queries; }
  int64_t memoryEstimate() const { return estimatedMemory; }
  size_t stringCacheSize() const { return stringCache.size(); }
  size_t batchCapacity() const { return queries.capacity(); }
  int32_t nextRowId() const { return currentRowId; }
  db::Database& indexDatabase() { return db; }

 private:
  friend Result<std::unique_ptr<BinlogIndexer>> NewBinlogIndexer(const std::string&,
                                                                 const std::string&,
                                                                 const std::string&,
                                                                 const std::string&);
  friend struct IndexerTestPeer;  // test hook: sets state that no event sequence reaches quickly
  BinlogIndexer() = default;

  void extractTable(const sql::TableExpr& tableExpr, SQLSourceMetadata& result,
                    std::string_view defaultDB);
  SQLTable makeTable(const sql::TableName& table, std::string_view defaultDB);
  void recordQueryEvent(const binlog::Event& event);
  bool appendRecord(Query&& record);
  Status insertIndexRows();
  void resetAfterFlush();

  int64_t BatchSize = 1000;
  std::string binlogName;
  std::string binlogColumn;  // the value of the column `binlog`: `binlogName` as valid UTF-8
  std::string binlogPath;
  std::string compressionMode;  // the mode word as passed; `mode` holds what it selects
  const ModeSettings* mode = nullptr;  // the settings `compressionMode` selects
  std::vector<Query> queries;  // the batch: records since the last successful flush, in order
  int32_t currentRowId = 1;
  int64_t estimatedMemory = 0;
  db::Database db;                      // the index database
  File fw;                              // the statement file
  std::unique_ptr<parquet::Writer> pw;  // the Parquet writer over `fw`
  // The rows of one write to `pw`; they point into the batch's texts during that write.
  std::vector<parquet::ParquetRow> parquetBuffer;
  binlog::Reader parser;  // the binlog reader
  sql::Parser sqlParser;
  bool isClosed = false;
  StringCache stringCache;
  // The pending annotated statement: its text (present when `annotateRowsPending`), its
  // header timestamp, and the bytes credited to it.
  bool annotateRowsPending = false;
  std::string annotateRowsEvent;
  uint32_t annotateRowsEventTimestamp = 0;
  // (database, table) of each Table Map event since the last boundary event, names interned.
  std::vector<std::pair<std::string_view, std::string_view>> tableMapEvents;
  uint32_t annotateRowsEventSize = 0;

  // How many leading records of the batch the statement-file writer has already taken, so
  // a retried flush never hands a record twice.
  size_t recordsWithWriter = 0;
  // A cache replaced after a flush stays alive until the next successful flush, because
  // pending table-map entries may still point into it.
  std::optional<StringCache> retiredStringCache;
  // A flush failure that ends the run through Start: one that no retry can cure, or the
  // last of a batch held past kHeldBatchBound.
  std::optional<Error> fatalFlushError;
  // The batch's size and memory estimate at its last failed flush; none since a success.
  struct BatchMark {
    int64_t records;
    int64_t memory;
  };
  std::optional<BatchMark> failedFlushAt;
  // A batch that keeps failing to flush is held up to this many times the mode's batch size
  // or flush limit of text; the attempt that fails there ends the run. With retries spaced
  // by one batch, that is three attempts and two warnings, and at most 6 MiB, 30 MiB and
  // 300 MiB of held text (low-memory, balanced, high-compression), inside each mode's promise.
  static constexpr int64_t kHeldBatchBound = 3;
  // Set once row id 2147483647 has been given out; a further record ends the run.
  bool rowIdsExhausted = false;
  // Why the intake cannot go on (a record beyond the last row id); it ends the parse.
  std::optional<Error> intakeError;
};

}  // namespace quillon
