// DuckDB C API calls with DuckDB's error texts turned into Error values.
#include "db/duckdb.h"

namespace quillon::db {
namespace {

// Runs `sql` on `con`; on failure returns DuckDB's error text.
Status RunQuery(duckdb_connection con, const std::string& sql, duckdb_result* out) {
  if (duckdb_query(con, sql.c_str(), out) == DuckDBError) {
    const char* msg = duckdb_result_error(out);
    Error err(msg ? msg : "query failed");
    duckdb_destroy_result(out);
    return err;
  }
  return {};
}

// A relative path gets a "./" prefix so DuckDB never reads it as a special name.
std::string AsFilePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return "./" + path;
}

}  // namespace

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), con_(std::exchange(other.con_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    (void)Close();
    db_ = std::exchange(other.db_, nullptr);
    con_ = std::exchange(other.con_, nullptr);
  }
  return *this;
}

Database::~Database() { (void)Close(); }

Result<Database> Database::Open(const std::string& path, const Options& options) {
  duckdb_config config = nullptr;
  if (duckdb_create_config(&config) == DuckDBError) return Error("cannot create database configuration");
  Options all = {{"autoinstall_known_extensions", "false"}, {"autoload_known_extensions", "false"}};
  all.insert(all.end(), options.begin(), options.end());
  for (const auto& [name, value] : all) {
    if (duckdb_set_config(config, name.c_str(), value.c_str()) == DuckDBError) {
      duckdb_destroy_config(&config);
      return Error("invalid configuration value " + value + " for " + name);
    }
  }
  Database db;
  char* open_error = nullptr;
  duckdb_state state = duckdb_open_ext(AsFilePath(path).c_str(), &db.db_, config, &open_error);
  duckdb_destroy_config(&config);
  if (state == DuckDBError) {
    Error err(open_error ? open_error : "cannot open database");
    if (open_error) duckdb_free(open_error);
    db.db_ = nullptr;
    return err;
  }
  if (duckdb_connect(db.db_, &db.con_) == DuckDBError) {
    db.con_ = nullptr;
    return Error("cannot connect to database");
  }
  return db;
}

Status Database::Execute(const std::string& sql) {
  duckdb_result result{};
  if (auto st = RunQuery(con_, sql, &result); !st.ok()) return st;
  duckdb_destroy_result(&result);
  return {};
}

Result<int64_t> Database::QueryInt(const std::string& sql) {
  duckdb_result result{};
  if (auto st = RunQuery(con_, sql, &result); !st.ok()) return std::move(st).error();
  int64_t value = duckdb_row_count(&result) > 0 ? duckdb_value_int64(&result, 0, 0) : 0;
  duckdb_destroy_result(&result);
  return value;
}

Result<PreparedStatement> Database::Prepare(const std::string& sql) {
  duckdb_prepared_statement st = nullptr;
  if (duckdb_prepare(con_, sql.c_str(), &st) == DuckDBError) {
    const char* msg = duckdb_prepare_error(st);
    Error err(msg ? msg : "prepare failed");
    duckdb_destroy_prepare(&st);
    return err;
  }
  return PreparedStatement(st);
}

Result<Appender> Database::NewAppender(const std::string& table) {
  duckdb_appender app = nullptr;
  if (duckdb_appender_create(con_, nullptr, table.c_str(), &app) == DuckDBError) {
    const char* msg = app ? duckdb_appender_error(app) : nullptr;
    Error err(msg ? msg : "cannot create appender for table " + table);
    duckdb_appender_destroy(&app);
    return err;
  }
  return Appender(app);
}

Result<Transaction> Database::Begin() {
  if (auto st = Execute("BEGIN TRANSACTION"); !st.ok()) return std::move(st).error();
  return Transaction(this);
}

Status Database::Close() {
  if (con_) duckdb_disconnect(&con_);
  con_ = nullptr;
  if (db_) duckdb_close(&db_);
  db_ = nullptr;
  return {};
}

PreparedStatement& PreparedStatement::operator=(PreparedStatement&& other) noexcept {
  if (this != &other) {
    if (st_) duckdb_destroy_prepare(&st_);
    st_ = std::exchange(other.st_, nullptr);
  }
  return *this;
}

PreparedStatement::~PreparedStatement() {
  if (st_) duckdb_destroy_prepare(&st_);
}

Status PreparedStatement::BindVarchar(uint64_t index, std::string_view value) {
  if (duckdb_bind_varchar_length(st_, index, value.data(), value.size()) == DuckDBError)
    return Error("cannot bind parameter " + std::to_string(index));
  return {};
}

Status PreparedStatement::BindInt32(uint64_t index, int32_t value) {
  if (duckdb_bind_int32(st_, index, value) == DuckDBError)
    return Error("cannot bind parameter " + std::to_string(index));
  return {};
}

Status PreparedStatement::Execute() {
  duckdb_result result{};
  if (duckdb_execute_prepared(st_, &result) == DuckDBError) {
    const char* msg = duckdb_result_error(&result);
    if (!msg) msg = duckdb_prepare_error(st_);
    Error err(msg ? msg : "execute failed");
    duckdb_destroy_result(&result);
    return err;
  }
  duckdb_destroy_result(&result);
  return {};
}

Appender::~Appender() { Destroy(); }

Error Appender::LastError(const char* fallback) const {
  const char* msg = duckdb_appender_error(app_);
  return Error(msg && *msg ? msg : fallback);
}

Status Appender::AddColumn(const std::string& column) {
  if (duckdb_appender_add_column(app_, column.c_str()) == DuckDBError) return LastError("cannot add column");
  return {};
}

Status Appender::AppendVarchar(std::string_view value) {
  if (duckdb_append_varchar_length(app_, value.data(), value.size()) == DuckDBError)
    return LastError("append failed");
  return {};
}

Status Appender::AppendInt32(int32_t value) {
  if (duckdb_append_int32(app_, value) == DuckDBError) return LastError("append failed");
  return {};
}

Status Appender::EndRow() {
  if (duckdb_appender_end_row(app_) == DuckDBError) return LastError("end of row failed");
  return {};
}

Status Appender::Close() {
  Status st;
  if (duckdb_appender_close(app_) == DuckDBError) st = LastError("appender close failed");
  duckdb_appender_destroy(&app_);
  app_ = nullptr;
  return st;
}

void Appender::Destroy() {
  if (app_) duckdb_appender_destroy(&app_);
  app_ = nullptr;
}

Status Transaction::Commit() {
  Database* db = std::exchange(db_, nullptr);
  if (!db) return Error("no active transaction");
  return db->Execute("COMMIT");
}

void Transaction::Rollback() {
  Database* db = std::exchange(db_, nullptr);
  if (db && db->is_open()) (void)db->Execute("ROLLBACK");
}

}  // namespace quillon::db
