// Reading the index and the statement file back through DuckDB, and synthetic events.
#include "indexer/testing/index_reader.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db/duckdb.h"

namespace quillon::testing {

std::vector<IndexRow> ReadIndex(const std::string& dbPath, const std::string& where) {
  std::vector<IndexRow> rows;
  // Opened read-only, so a DuckDB lock held on the file elsewhere in this process would make the
  // open fail.
  auto db = db::Database::Open(dbPath, {{"access_mode", "READ_ONLY"}});
  EXPECT_TRUE(db.ok()) << db.error().message();
  if (!db.ok()) return rows;
  // Texts are read as BLOBs so that bytes that are not UTF-8 come back unchanged.
  auto result = db->Query(
      "SELECT encode(binlog), encode(db_name), encode(table_name), timestamp, encode(type), row_id, event_size "
      "FROM query " + where + " ORDER BY binlog, row_id, rowid");
  if (!result.ok()) {
    ADD_FAILURE() << result.error().message();
    return rows;
  }
  for (uint64_t i = 0; i < result->row_count(); ++i) {
    rows.push_back({.binlog = result->Text(i, 0),
                    .db_name = result->Text(i, 1),
                    .table_name = result->Text(i, 2),
                    .timestamp = result->Int(i, 3),
                    .type = result->Text(i, 4),
                    .row_id = result->Int(i, 5),
                    .event_size = result->Int(i, 6)});
    // Names are expected to be stored as empty texts rather than NULL.
    EXPECT_FALSE(result->IsNull(i, 1) || result->IsNull(i, 2)) << "NULL name";
  }
  return rows;
}

std::vector<StatementRow> ReadStatements(const std::string& parquetPath) {
  std::vector<StatementRow> rows;
  auto db = db::Database::OpenInMemory();
  if (!db.ok()) {
    ADD_FAILURE() << "cannot open an in-memory DuckDB: " << db.error().message();
    return rows;
  }
  // QuoteString turns the path into an SQL string literal inside read_parquet.
  auto result = db->Query("SELECT id, encode(query) FROM read_parquet(" + db::QuoteString(parquetPath) + ")");
  if (!result.ok()) {
    ADD_FAILURE() << result.error().message();
    return rows;
  }
  for (uint64_t i = 0; i < result->row_count(); ++i) rows.push_back({result->Int(i, 0), result->Text(i, 1)});
  return rows;
}

int64_t QueryInt(const std::string& dbPath, const std::string& sql) {
  auto db = db::Database::Open(dbPath, {{"access_mode", "READ_ONLY"}});
  EXPECT_TRUE(db.ok()) << db.error().message();
  // -1 is returned only after a failure has already been recorded.
  if (!db.ok()) return -1;
  auto v = db->QueryInt(sql);
  EXPECT_TRUE(v.ok()) << v.error().message();
  return v.ok() ? *v : -1;
}

// The child opens the database read-write and reports 'y' or 'n' through the pipe. The parent
// blocks on that one byte, so holding() is settled when the constructor returns. If pipe or fork
// fails, child_ stays non-positive and the destructor does nothing.
DatabaseHolder::DatabaseHolder(const std::string& dbPath) {
  int ready[2];
  if (pipe(ready) != 0) return;
  child_ = fork();
  if (child_ == 0) {
    auto db = db::Database::Open(dbPath);
    char c = db.ok() ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    // pause keeps the child, and its lock, alive until the destructor's SIGKILL.
    pause();
    // _exit skips exit handlers and test teardown that the forked copy inherited.
    _exit(0);
  }
  char c = 0;
  holding_ = child_ > 0 && read(ready[0], &c, 1) == 1 && c == 'y';
  close(ready[0]);
  close(ready[1]);
}

DatabaseHolder::~DatabaseHolder() {
  if (child_ <= 0) return;
  // SIGKILL ends the pause. waitpid reaps the child, so its lock is gone before the next open.
  kill(child_, SIGKILL);
  waitpid(child_, nullptr, 0);
}

namespace {

// An event with only its header filled in; the builders below add the body.
binlog::Event EventWithHeader(uint8_t type, uint32_t timestamp, uint32_t size) {
  // The fields not set here keep their default values.
  binlog::Event e;
  e.header.type = type;
  e.header.timestamp = timestamp;
  e.header.event_size = size;
  return e;
}

}  // namespace

binlog::Event QueryEvent(std::string_view sql, std::string_view schema, uint32_t timestamp, uint32_t size) {
  binlog::Event e = EventWithHeader(binlog::kQueryEvent, timestamp, size);
  e.kind = binlog::BodyKind::kQuery;
  e.query = sql;
  e.schema = schema;
  return e;
}

binlog::Event AnnotateEvent(std::string_view sql, uint32_t timestamp, uint32_t size) {
  binlog::Event e = EventWithHeader(binlog::kAnnotateRowsEvent, timestamp, size);
  e.kind = binlog::BodyKind::kAnnotateRows;
  e.query = sql;
  return e;
}

binlog::Event TableMapEvent(std::string_view database, std::string_view table, uint32_t size) {
  // Table map, rows and other events get timestamp 0. Only query and annotate events take one.
  binlog::Event e = EventWithHeader(binlog::kTableMapEvent, 0, size);
  e.kind = binlog::BodyKind::kTableMap;
  e.database = database;
  e.table = table;
  return e;
}

binlog::Event RowsEvent(uint8_t type, uint32_t size) {
  binlog::Event e = EventWithHeader(type, 0, size);
  e.kind = binlog::BodyKind::kRows;
  return e;
}

binlog::Event OtherEvent(uint8_t type, uint32_t size) { return EventWithHeader(type, 0, size); }

}  // namespace quillon::testing
