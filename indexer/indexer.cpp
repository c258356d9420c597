// BinlogIndexer construction, event intake, batch flush, closing, and index removal.
#include "indexer/indexer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <limits>

#include "base/path.h"
#include "base/utf8.h"
#include "indexer/console.h"
#include "indexer/memory.h"

namespace quillon {
namespace {

// The columns of the index table, in their order: the CREATE TABLE, the appender's column
// list and the values of every index row (insertIndexRows) follow it.
struct IndexColumn {
  const char* name;
  const char* type;
};
constexpr IndexColumn kIndexColumns[] = {
    {"binlog", "VARCHAR"}, {"db_name", "VARCHAR"}, {"table_name", "VARCHAR"}, {"timestamp", "INTEGER"},
    {"type", "VARCHAR"},   {"row_id", "INTEGER"},  {"event_size", "INTEGER"},
};
constexpr char kDeleteBinlogSQL[] = "DELETE FROM query WHERE binlog = ?";
constexpr uint32_t kMaxInteger = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());

std::string StatementFilePath(const std::string& basePath, const std::string& binlogName) {
  return JoinPath(basePath, "queries_" + binlogName + ".parquet");
}

// The column `binlog` holds the binlog's name as valid UTF-8, as every other text of the index.
std::string BinlogColumnValue(std::string_view binlogName) {
  std::string value;
  AppendSanitizedUtf8(value, binlogName);
  return value;
}

// The index database's path. DuckDB puts ".wal" before the first '?' of a path to name the
// write-ahead log, which would then lie outside the base directory; such a path is refused
// before anything is opened or created.
Result<std::string> IndexDatabasePath(const std::string& basePath, const std::string& databaseFilename) {
  std::string path = JoinPath(basePath, databaseFilename);
  if (path.find('?') != std::string::npos)
    return Error("the database path " + path + " holds a '?', which DuckDB would misread");
  return path;
}

// Whether the statement file's path still names the file written through `file`: a file
// replaced or unlinked during the run would have taken the statement texts with it.
Status CheckStillInPlace(const File& file) {
  struct stat written, named;
  if (::fstat(file.fd(), &written) != 0) return SystemError("fstat " + file.path(), errno);
  if (written.st_nlink == 0 || ::stat(file.path().c_str(), &named) != 0 || named.st_dev != written.st_dev ||
      named.st_ino != written.st_ino)
    return Error("the statement file " + file.path() + " was replaced or removed during the run");
  return {};
}

Status DeleteBinlogRows(db::Database& db, std::string_view binlogColumn) {
  auto st = db.Prepare(kDeleteBinlogSQL);
  if (!st.ok()) return std::move(st).error();
  if (auto b = st->BindVarchar(1, binlogColumn); !b.ok()) return b;
  return st->Execute();
}

// An emptied vector that grew past twice its usual `size` (a batch held through failed
// flushes, say) goes back to room for `size` entries.
template <class T>
void GiveBackGrownRoom(std::vector<T>& emptied, size_t size) {
  if (emptied.capacity() <= 2 * size) return;
  std::vector<T> fresh;
  fresh.reserve(size);
  emptied.swap(fresh);
}

void Warn(std::string_view what, const Error& err) {
  PrintLine("[WARN] " + std::string(what) + ": " + err.message());
}

}  // namespace

std::string CreateIndexTableSQL() {
  std::string sql = "\nCREATE TABLE IF NOT EXISTS query (\n";
  for (const IndexColumn& column : kIndexColumns) {
    if (&column != kIndexColumns) sql += ",\n";
    sql += std::string("\t") + column.name + " " + column.type;
  }
  return sql + "\n)\n";
}

Result<std::unique_ptr<BinlogIndexer>> NewBinlogIndexer(const std::string& basePath,
                                                        const std::string& binlogPath,
                                                        const std::string& databaseFilename,
                                                        const std::string& compressionMode) {
  struct stat st;
  if (::stat(basePath.c_str(), &st) != 0 && errno == ENOENT)
    return Wrap("base path does not exist", SystemError("stat " + basePath, ENOENT));
  // A binlog path that cannot be read as a binlog is found before the old index of its
  // name is deleted, so a mistyped path keeps that index.
  if (auto s = binlog::CheckStart(binlogPath); !s.ok())
    return Wrap("failed to parse binlog", std::move(s).error());

  std::unique_ptr<BinlogIndexer> ix(new BinlogIndexer());
  ix->binlogName = BaseName(binlogPath);
  ix->binlogColumn = BinlogColumnValue(ix->binlogName);
  ix->binlogPath = binlogPath;
  ix->compressionMode = compressionMode;
  ix->mode = &SettingsForMode(compressionMode);
  ix->BatchSize = ix->mode->batchSize;

  auto dbPath = IndexDatabasePath(basePath, databaseFilename);
  if (!dbPath.ok()) return Wrap("failed to open database", std::move(dbPath).error());
  auto db = db::Database::Open(*dbPath, {{"memory_limit", ix->mode->duckdbMemoryLimit}, {"threads", "1"}});
  if (!db.ok()) return Wrap("failed to open database", std::move(db).error());
  ix->db = std::move(*db);
  // From here on a failure returns with `ix`, whose destructor closes the database.

  if (auto s = ix->db.Execute(CreateIndexTableSQL()); !s.ok())
    return Wrap("failed to create table", std::move(s).error());
  if (auto s = DeleteBinlogRows(ix->db, ix->binlogColumn); !s.ok())
    return Wrap("failed to delete binlog data", std::move(s).error());

  const std::string parquetPath = StatementFilePath(basePath, ix->binlogName);
  (void)std::remove(parquetPath.c_str());
  auto fw = File::Open(parquetPath, O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (!fw.ok()) return Wrap("failed to create parquet file", std::move(fw).error());
  ix->fw = std::move(*fw);
  ix->pw = std::make_unique<parquet::Writer>(&ix->fw,
                                             WriterOptionsFor(*ix->mode, basePath));

  ix->queries.reserve(static_cast<size_t>(ix->BatchSize));
  ix->tableMapEvents.reserve(4);
  return ix;
}

BinlogIndexer::~BinlogIndexer() {
  // The writer refers to `fw`; release it first. An unclosed indexer leaves its statement
  // file incomplete, as a killed process would.
  pw.reset();
}

// ---------------------------------------------------------------------------------------
// Event intake

Status BinlogIndexer::Start() {
  Status parsed = parser.Parse(binlogPath, [this](const binlog::Event& e) { return onBinlogEvent(e); });
  if (fatalFlushError) return Wrap("failed to flush", *fatalFlushError);
  if (!parsed.ok()) return Wrap("failed to parse binlog", std::move(parsed).error());
  commitAnnotateRowsEvent();
  if (intakeError) return Wrap("failed to parse binlog", *intakeError);
  if (auto f = flush(); !f.ok()) return Wrap("failed to flush", std::move(f).error());
  if (auto c = Close(); !c.ok()) return Wrap("failed to close", std::move(c).error());
  return {};
}

Status BinlogIndexer::onBinlogEvent(const binlog::Event& event) {
  switch (event.header.type) {
    case binlog::kQueryEvent:
      if (event.kind == binlog::BodyKind::kQuery) recordQueryEvent(event);
      commitAnnotateRowsEvent();
      break;
    case binlog::kTableMapEvent:
      if (event.kind == binlog::BodyKind::kTableMap) {
        tableMapEvents.emplace_back(internString(event.database), internString(event.table));
        annotateRowsEventSize += event.header.event_size;
      }
      break;
    case binlog::kWriteRowsEventV1:
    case binlog::kUpdateRowsEventV1:
    case binlog::kDeleteRowsEventV1:
      if (event.kind == binlog::BodyKind::kRows) annotateRowsEventSize += event.header.event_size;
      break;
    case binlog::kAnnotateRowsEvent:
      if (event.kind == binlog::BodyKind::kAnnotateRows) {
        // Several row-logged statements in one transaction arrive as Annotate Rows events
        // with only table maps and rows events between them: each earlier one is recorded
        // with the tables mapped since it, and the new one starts with an empty list.
        if (annotateRowsPending) commitAnnotateRowsEvent();
        annotateRowsPending = true;
        AppendSanitizedUtf8(annotateRowsEvent, event.query);
        annotateRowsEventTimestamp = event.header.timestamp;
        annotateRowsEventSize = event.header.event_size;
      }
      break;
    default:
      commitAnnotateRowsEvent();
      break;
  }
  if (fatalFlushError) return *fatalFlushError;
  if (intakeError) return *intakeError;
  return {};
}

bool BinlogIndexer::appendRecord(Query&& record) {
  if (rowIdsExhausted) {
    if (!intakeError) intakeError = Error("too many statements: row ids beyond 2147483647 in one binlog");
    return false;
  }
  record.RowId = currentRowId;
  estimatedMemory += static_cast<int64_t>(record.SQL.size()) + 32;
  queries.push_back(std::move(record));
  if (currentRowId == std::numeric_limits<int32_t>::max()) {
    rowIdsExhausted = true;
  } else {
    ++currentRowId;
  }
  return true;
}

void BinlogIndexer::recordQueryEvent(const binlog::Event& event) {
  Query record;
  // The record's copy is the only one; a text that is not UTF-8 is stored sanitized, while
  // the classification reads the event's own bytes.
  AppendSanitizedUtf8(record.SQL, event.query);
  std::string_view defaultDatabase = internString(event.schema);
  StatementType keywordType = detectQueryType(event.query);
  record.Metadata = ExtractSQLMetadata(keywordType, event.query, defaultDatabase);
  record.Timestamp = event.header.timestamp;
  record.EventSize = event.header.event_size;
  if (appendRecord(std::move(record))) flushIfNeeded();
}

void BinlogIndexer::commitAnnotateRowsEvent() {
  bool recorded = false;
  if (annotateRowsPending && !tableMapEvents.empty()) {
    Query record;
    record.Metadata.Type = detectQueryType(annotateRowsEvent);
    record.Metadata.Tables.reserve(tableMapEvents.size());
    for (const auto& [database, table] : tableMapEvents) record.Metadata.Tables.push_back({database, table});
    record.Timestamp = annotateRowsEventTimestamp;
    record.EventSize = annotateRowsEventSize;
    record.SQL = std::move(annotateRowsEvent);
    recorded = appendRecord(std::move(record));
  }
  annotateRowsPending = false;
  annotateRowsEvent = std::string();  // a dropped text's storage goes with it
  annotateRowsEventTimestamp = 0;
  annotateRowsEventSize = 0;
  tableMapEvents.clear();
  if (recorded) flushIfNeeded();
}

// ---------------------------------------------------------------------------------------
// Batch flush

void BinlogIndexer::flushIfNeeded() {
  const int64_t records = static_cast<int64_t>(queries.size());
  // After a failed flush the batch is tried again only once it has grown by a further batch
  // size of records or a further flush limit of text, so a failure that lasts costs one
  // attempt per batch rather than one per statement.
  const int64_t recordsDue = failedFlushAt ? failedFlushAt->records + BatchSize : BatchSize;
  const int64_t memoryDue = failedFlushAt ? failedFlushAt->memory + mode->flushMemoryLimit : mode->flushMemoryLimit;
  if (records < recordsDue && estimatedMemory <= memoryDue) return;
  Status st = flush();
  if (st.ok()) return;
  failedFlushAt = BatchMark{records, estimatedMemory};
  // A batch held past the bound would break the mode's memory promise: the run ends with the
  // last cause, through Start, rather than holding more.
  if (records >= kHeldBatchBound * BatchSize || estimatedMemory > kHeldBatchBound * mode->flushMemoryLimit) {
    if (!fatalFlushError) fatalFlushError = st.error();
    return;
  }
  // A failure no retry can cure has set fatalFlushError, which ends the run through Start:
  // it gets no warning of its own.
  if (!fatalFlushError) Warn("failed to flush", st.error());
}

Status BinlogIndexer::insertIndexRows() {
  // Values that cannot fit their INTEGER column would make every retry fail the same way.
  for (const Query& q : queries) {
    if (q.Metadata.Tables.empty()) continue;
    for (auto [column, value] : {std::pair{"timestamp", q.Timestamp}, std::pair{"event_size", q.EventSize}}) {
      if (value > kMaxInteger) {
        Error err = Wrap("failed to insert queries",
                         Error("value " + std::to_string(value) + " of column " + column + " (row id " +
                               std::to_string(q.RowId) + ") is out of range for INTEGER"));
        fatalFlushError = err;
        return err;
      }
    }
  }
  auto app = db.NewAppender("query");
  if (!app.ok()) return Wrap("failed to insert queries", std::move(app).error());
  // By name, so that an existing table with its columns in another order, or with more
  // columns, is filled as an INSERT naming the seven columns would fill it.
  for (const IndexColumn& column : kIndexColumns) {
    if (auto st = app->AddColumn(column.name); !st.ok()) {
      app->Destroy();
      return Wrap("failed to insert queries", std::move(st).error());
    }
  }
  for (const Query& q : queries) {
    for (const SQLTable& t : q.Metadata.Tables) {
      Status st = app->AppendVarchar(binlogColumn);
      if (st.ok()) st = app->AppendVarchar(t.Database);
      if (st.ok()) st = app->AppendVarchar(t.Table);
      if (st.ok()) st = app->AppendInt32(static_cast<int32_t>(q.Timestamp));
      if (st.ok()) st = app->AppendVarchar(q.Metadata.Type);
      if (st.ok()) st = app->AppendInt32(q.RowId);
      if (st.ok()) st = app->AppendInt32(static_cast<int32_t>(q.EventSize));
      if (st.ok()) st = app->EndRow();
      if (!st.ok()) {
        app->Destroy();  // inside the transaction, which the caller rolls back
        return Wrap("failed to insert queries", std::move(st).error());
      }
    }
  }
  if (auto st = app->Close(); !st.ok()) return Wrap("failed to insert queries", std::move(st).error());
  return {};
}

Status BinlogIndexer::flush() {
  auto tx = db.Begin();
  if (!tx.ok()) return Wrap("failed to begin db transaction", std::move(tx).error());
  // Every return from here rolls the transaction back unless it was committed.

  size_t indexRows = 0;
  for (const Query& q : queries) indexRows += q.Metadata.Tables.size();
  if (queries.empty()) return {};

  if (indexRows > 0) {
    if (auto st = insertIndexRows(); !st.ok()) return st;
  }

  // Records that the writer took in an earlier, failed attempt are not handed again.
  const size_t pending = queries.size() - recordsWithWriter;
  if (parquetBuffer.capacity() < pending) {
    std::vector<parquet::ParquetRow> fresh;
    fresh.reserve(pending);
    parquetBuffer.swap(fresh);
  }
  parquetBuffer.resize(pending);
  for (size_t k = 0; k < pending; ++k) {
    const Query& q = queries[recordsWithWriter + k];
    parquetBuffer[k] = {q.RowId, q.SQL};
  }
  size_t accepted = 0;
  Status written = pw->Write(parquetBuffer, &accepted);
  recordsWithWriter += accepted;
  // The entries point into the batch's texts; none is kept past the write, and storage that
  // a grown batch needed is given back.
  parquetBuffer.clear();
  GiveBackGrownRoom(parquetBuffer, static_cast<size_t>(BatchSize));
  if (!written.ok()) {
    if (pw->broken()) fatalFlushError = written.error();
    return written;
  }

  if (auto st = tx->Commit(); !st.ok()) return Wrap("failed to commit db transaction", std::move(st).error());
  resetAfterFlush();
  return {};
}

void BinlogIndexer::resetAfterFlush() {
  estimatedMemory = 0;
  queries.clear();
  recordsWithWriter = 0;
  failedFlushAt.reset();
  GiveBackGrownRoom(queries, static_cast<size_t>(BatchSize));
  // No record or table-map entry refers to a cache retired before this flush any more.
  retiredStringCache.reset();
  if (mode->cacheLimit > 0 && stringCache.size() > mode->cacheLimit) {
    retiredStringCache = std::move(stringCache);
    stringCache = StringCache(mode->freshCacheSize);
  }
  if (mode->releaseMemoryAfterFlush) ReleaseFreeMemory();
}

// ---------------------------------------------------------------------------------------
// Closing

Status BinlogIndexer::Close() {
  if (isClosed) return {};
  std::optional<Error> firstFailure;
  if (auto st = flush(); !st.ok()) Warn("failed to flush", st.error());
  if (auto st = pw->Close(); !st.ok()) {
    Warn("failed to stop parquet writer", st.error());
    firstFailure = Wrap("failed to stop parquet writer", st.error());
  }
  if (!firstFailure) {
    if (auto st = CheckStillInPlace(fw); !st.ok()) firstFailure = std::move(st).error();
  }
  if (auto st = fw.Close(); !st.ok()) {
    Warn("failed to close parquet file", st.error());
    if (!firstFailure) firstFailure = Wrap("failed to close parquet file", st.error());
  }
  if (auto st = db.Close(); !st.ok()) {
    Warn("failed to close db", st.error());
    if (!firstFailure) firstFailure = Wrap("failed to close db", st.error());
  }
  std::vector<Query>().swap(queries);
  recordsWithWriter = 0;
  std::vector<std::pair<std::string_view, std::string_view>>().swap(tableMapEvents);
  stringCache = StringCache();
  retiredStringCache.reset();
  isClosed = true;
  if (firstFailure) return *firstFailure;
  return {};
}

// ---------------------------------------------------------------------------------------
// Index removal

Status RemoveBinlogIndex(const std::string& basePath, const std::string& binlogPath,
                         const std::string& databaseFilename) {
  const std::string binlogName = BaseName(binlogPath);
  auto dbPath = IndexDatabasePath(basePath, databaseFilename);
  if (!dbPath.ok()) return Wrap("failed to open database", std::move(dbPath).error());
  auto db = db::Database::Open(*dbPath);
  if (!db.ok()) return Wrap("failed to open database", std::move(db).error());
  if (auto st = DeleteBinlogRows(*db, BinlogColumnValue(binlogName)); !st.ok())
    return Wrap("failed to delete binlog data", std::move(st).error());
  (void)std::remove(StatementFilePath(basePath, binlogName).c_str());
  (void)db->Close();
  return {};
}

}  // namespace quillon
