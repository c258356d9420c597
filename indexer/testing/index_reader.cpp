// Reading the index and the statement file back through DuckDB, and synthetic events.
#include "indexer/testing/index_reader.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "db/duckdb.h"

namespace quillon::testing {
namespace {

std::string Text(duckdb_result* r, idx_t col, idx_t row) {
  // Texts are read as BLOBs so that bytes that are not UTF-8 come back unchanged.
  duckdb_blob b = duckdb_value_blob(r, col, row);
  std::string s(static_cast<const char*>(b.data), b.size);
  duckdb_free(b.data);
  return s;
}

struct QueryResult {
  duckdb_result r{};
  bool ok = false;
  ~QueryResult() { duckdb_destroy_result(&r); }
};

}  // namespace

std::vector<IndexRow> ReadIndex(const std::string& dbPath, const std::string& where) {
  std::vector<IndexRow> rows;
  auto db = db::Database::Open(dbPath, {{"access_mode", "READ_ONLY"}});
  EXPECT_TRUE(db.ok()) << db.error().message();
  if (!db.ok()) return rows;
  std::string sql =
      "SELECT encode(binlog), encode(db_name), encode(table_name), timestamp, encode(type), row_id, event_size "
      "FROM query " + where + " ORDER BY binlog, row_id, rowid";
  QueryResult q;
  if (duckdb_query(db->connection(), sql.c_str(), &q.r) == DuckDBError) {
    ADD_FAILURE() << duckdb_result_error(&q.r);
    return rows;
  }
  for (idx_t i = 0; i < duckdb_row_count(&q.r); ++i) {
    IndexRow row;
    row.binlog = Text(&q.r, 0, i);
    row.db_name = Text(&q.r, 1, i);
    row.table_name = Text(&q.r, 2, i);
    row.timestamp = duckdb_value_int64(&q.r, 3, i);
    row.type = Text(&q.r, 4, i);
    row.row_id = duckdb_value_int64(&q.r, 5, i);
    row.event_size = duckdb_value_int64(&q.r, 6, i);
    EXPECT_FALSE(duckdb_value_is_null(&q.r, 1, i) || duckdb_value_is_null(&q.r, 2, i)) << "NULL name";
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<StatementRow> ReadStatements(const std::string& parquetPath) {
  std::vector<StatementRow> rows;
  duckdb_database raw = nullptr;
  duckdb_connection con = nullptr;
  if (duckdb_open(nullptr, &raw) == DuckDBError || duckdb_connect(raw, &con) == DuckDBError) {
    ADD_FAILURE() << "cannot open an in-memory DuckDB";
    return rows;
  }
  std::string escaped;
  for (char c : parquetPath) {
    if (c == '\'') escaped.push_back('\'');
    escaped.push_back(c);
  }
  std::string sql = "SELECT id, encode(query) FROM read_parquet('" + escaped + "')";
  QueryResult q;
  if (duckdb_query(con, sql.c_str(), &q.r) == DuckDBError) {
    ADD_FAILURE() << duckdb_result_error(&q.r);
  } else {
    for (idx_t i = 0; i < duckdb_row_count(&q.r); ++i) rows.push_back({duckdb_value_int64(&q.r, 0, i), Text(&q.r, 1, i)});
  }
  duckdb_disconnect(&con);
  duckdb_close(&raw);
  return rows;
}

int64_t QueryInt(const std::string& dbPath, const std::string& sql) {
  auto db = db::Database::Open(dbPath, {{"access_mode", "READ_ONLY"}});
  EXPECT_TRUE(db.ok()) << db.error().message();
  if (!db.ok()) return -1;
  auto v = db->QueryInt(sql);
  EXPECT_TRUE(v.ok()) << v.error().message();
  return v.ok() ? *v : -1;
}

DatabaseHolder::DatabaseHolder(const std::string& dbPath) {
  int ready[2];
  if (pipe(ready) != 0) return;
  child_ = fork();
  if (child_ == 0) {
    auto db = db::Database::Open(dbPath);
    char c = db.ok() ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  char c = 0;
  holding_ = child_ > 0 && read(ready[0], &c, 1) == 1 && c == 'y';
  close(ready[0]);
  close(ready[1]);
}

DatabaseHolder::~DatabaseHolder() {
  if (child_ <= 0) return;
  kill(child_, SIGKILL);
  waitpid(child_, nullptr, 0);
}

binlog::Event QueryEvent(std::string_view sql, std::string_view schema, uint32_t timestamp, uint32_t size) {
  binlog::Event e;
  e.header.type = binlog::kQueryEvent;
  e.header.timestamp = timestamp;
  e.header.event_size = size;
  e.kind = binlog::BodyKind::kQuery;
  e.query = sql;
  e.schema = schema;
  return e;
}

binlog::Event AnnotateEvent(std::string_view sql, uint32_t timestamp, uint32_t size) {
  binlog::Event e;
  e.header.type = binlog::kAnnotateRowsEvent;
  e.header.timestamp = timestamp;
  e.header.event_size = size;
  e.kind = binlog::BodyKind::kAnnotateRows;
  e.query = sql;
  return e;
}

binlog::Event TableMapEvent(std::string_view database, std::string_view table, uint32_t size) {
  binlog::Event e;
  e.header.type = binlog::kTableMapEvent;
  e.header.event_size = size;
  e.kind = binlog::BodyKind::kTableMap;
  e.database = database;
  e.table = table;
  return e;
}

binlog::Event RowsEvent(uint8_t type, uint32_t size) {
  binlog::Event e;
  e.header.type = type;
  e.header.event_size = size;
  e.kind = binlog::BodyKind::kRows;
  return e;
}

binlog::Event OtherEvent(uint8_t type, uint32_t size) {
  binlog::Event e;
  e.header.type = type;
  e.header.event_size = size;
  return e;
}

}  // namespace quillon::testing
