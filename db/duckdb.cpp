// DuckDB C API calls with DuckDB's error texts turned into Error values.
#include "db/duckdb.h"

namespace quillon::db {
namespace {

// Runs `sql` on `con`; on failure returns DuckDB's error text.
Status RunQuery(duckdb_connection con, const std::string& sql, duckdb_result* out) {
  // DuckDB fills `out` even when the query fails, so the error text is read from it before the
  // result is destroyed, and a null text falls back to a fixed message.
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
  // Only a leading '/' marks a path as absolute; "a.db" becomes "./a.db" while "/tmp/a.db" is
  // passed on unchanged.
  if (!path.empty() && path[0] == '/') return path;
  return "./" + path;
}

}  // namespace

// Only single quotes are doubled and backslashes pass through as they are: "it's" becomes 'it''s'.
std::string QuoteString(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted.push_back('\'');
    quoted.push_back(c);
  }
  return quoted + "'";
}

// The source is left with null handles, so its destructor's Close does nothing.
Database::Database(Database&& other) noexcept
    : database_(std::exchange(other.database_, nullptr)), connection_(std::exchange(other.connection_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    (void)Close();
    database_ = std::exchange(other.database_, nullptr);
    connection_ = std::exchange(other.connection_, nullptr);
  }
  return *this;
}

Database::~Database() { (void)Close(); }

Result<Database> Database::Open(const std::string& path, const Options& options) {
  return OpenPath(AsFilePath(path).c_str(), options);
}

// A null path is how DuckDB is asked for a database that has no file.
Result<Database> Database::OpenInMemory(const Options& options) { return OpenPath(nullptr, options); }

Result<Database> Database::OpenPath(const char* path, const Options& options) {
  duckdb_config config = nullptr;
  if (duckdb_create_config(&config) == DuckDBError) return Error("cannot create database configuration");
  // The two extension settings are applied first and the caller's options after them, in the order
  // given.
  Options settings = {{"autoinstall_known_extensions", "false"}, {"autoload_known_extensions", "false"}};
  settings.insert(settings.end(), options.begin(), options.end());
  for (const auto& [name, value] : settings) {
    if (duckdb_set_config(config, name.c_str(), value.c_str()) == DuckDBError) {
      // The configuration is destroyed on every exit path, including this early one.
      duckdb_destroy_config(&config);
      return Error("invalid configuration value " + value + " for " + name);
    }
  }
  Database db;
  char* open_error = nullptr;
  duckdb_state state = duckdb_open_ext(path, &db.database_, config, &open_error);
  // The configuration is no longer needed once duckdb_open_ext has returned, whether it succeeded
  // or not.
  duckdb_destroy_config(&config);
  if (state == DuckDBError) {
    Error err(open_error ? open_error : "cannot open database");
    // The error text is taken into the Error before DuckDB's copy is freed.
    if (open_error) duckdb_free(open_error);
    // Nulling the handle keeps the destructor of `db` from closing a database that never opened.
    db.database_ = nullptr;
    return err;
  }
  if (duckdb_connect(db.database_, &db.connection_) == DuckDBError) {
    // `database_` stays set here, so destroying `db` on return still closes the opened database.
    db.connection_ = nullptr;
    return Error("cannot connect to database");
  }
  return db;
}

Status Database::Execute(const std::string& sql) {
  // The rows are dropped with the QueryResult when this call returns.
  auto result = Query(sql);
  if (!result.ok()) return std::move(result).error();
  return {};
}

Result<QueryResult> Database::Query(const std::string& sql) {
  QueryResult result;
  if (auto st = RunQuery(connection_, sql, &result.result_); !st.ok()) return std::move(st).error();
  return result;
}

Result<int64_t> Database::QueryInt(const std::string& sql) {
  auto result = Query(sql);
  if (!result.ok()) return std::move(result).error();
  // The first cell of the first row; a query with no rows gives 0, and a NULL cell also gives 0
  // through Int.
  return result->row_count() > 0 ? result->Int(0, 0) : 0;
}

Result<PreparedStatement> Database::Prepare(const std::string& sql) {
  duckdb_prepared_statement statement = nullptr;
  // A failed prepare may still return a statement that carries the error text, so it is read first
  // and then destroyed.
  if (duckdb_prepare(connection_, sql.c_str(), &statement) == DuckDBError) {
    const char* msg = duckdb_prepare_error(statement);
    Error err(msg ? msg : "prepare failed");
    duckdb_destroy_prepare(&statement);
    return err;
  }
  return PreparedStatement(statement);
}

Result<Appender> Database::NewAppender(const std::string& table) {
  duckdb_appender appender = nullptr;
  // A null schema lets DuckDB look the table up in its default schema.
  if (duckdb_appender_create(connection_, nullptr, table.c_str(), &appender) == DuckDBError) {
    const char* msg = appender ? duckdb_appender_error(appender) : nullptr;
    Error err(msg ? msg : "cannot create appender for table " + table);
    duckdb_appender_destroy(&appender);
    return err;
  }
  return Appender(appender);
}

Result<Transaction> Database::Begin() {
  // The transaction is begun before the Transaction object exists, and that object keeps a raw
  // pointer to this Database, so the Database must outlive it and must not be moved while it is
  // alive.
  if (auto st = Execute("BEGIN TRANSACTION"); !st.ok()) return std::move(st).error();
  return Transaction(this);
}

Status Database::Close() {
  // The connection is closed before the database it belongs to, and nulling both handles makes a
  // second call do nothing.
  if (connection_) duckdb_disconnect(&connection_);
  connection_ = nullptr;
  if (database_) duckdb_close(&database_);
  database_ = nullptr;
  return {};
}

// The source is left with a zeroed result struct, which is what the destructor's note calls empty.
QueryResult::QueryResult(QueryResult&& other) noexcept : result_(std::exchange(other.result_, {})) {}

QueryResult& QueryResult::operator=(QueryResult&& other) noexcept {
  if (this != &other) {
    duckdb_destroy_result(&result_);
    result_ = std::exchange(other.result_, {});
  }
  return *this;
}

// Destroying an empty (moved-from) result does nothing.
QueryResult::~QueryResult() { duckdb_destroy_result(&result_); }

uint64_t QueryResult::row_count() { return duckdb_row_count(&result_); }

uint64_t QueryResult::column_count() { return duckdb_column_count(&result_); }

std::string QueryResult::column_name(uint64_t column) {
  const char* name = duckdb_column_name(&result_, column);
  return name ? name : "";
}

// The wrapper takes the row first, but DuckDB takes the column first, so every call here swaps the
// two.
bool QueryResult::IsNull(uint64_t row, uint64_t column) { return duckdb_value_is_null(&result_, column, row); }

std::string QueryResult::Text(uint64_t row, uint64_t column) {
  // BLOB cells are copied out as raw bytes, so "\x00\xFFz" stays 3 bytes; a NULL blob has no data
  // and gives "".
  if (duckdb_column_type(&result_, column) == DUCKDB_TYPE_BLOB) {
    duckdb_blob blob = duckdb_value_blob(&result_, column, row);
    if (!blob.data) return "";
    std::string bytes(static_cast<const char*>(blob.data), blob.size);
    duckdb_free(blob.data);
    return bytes;
  }
  // Any other type is converted by DuckDB to text; the returned buffer is copied and then released
  // with duckdb_free.
  char* text = duckdb_value_varchar(&result_, column, row);
  std::string value = text ? text : "";
  duckdb_free(text);
  return value;
}

int64_t QueryResult::Int(uint64_t row, uint64_t column) { return duckdb_value_int64(&result_, column, row); }

PreparedStatement& PreparedStatement::operator=(PreparedStatement&& other) noexcept {
  if (this != &other) {
    // A moved-from statement is null and is skipped.
    if (statement_) duckdb_destroy_prepare(&statement_);
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

PreparedStatement::~PreparedStatement() {
  if (statement_) duckdb_destroy_prepare(&statement_);
}

// An index beyond the statement's parameters fails, and that failure is returned as the error.
Status PreparedStatement::BindVarchar(uint64_t index, std::string_view value) {
  if (duckdb_bind_varchar_length(statement_, index, value.data(), value.size()) == DuckDBError)
    return Error("cannot bind parameter " + std::to_string(index));
  return {};
}

Status PreparedStatement::Execute() {
  duckdb_result result{};
  if (duckdb_execute_prepared(statement_, &result) == DuckDBError) {
    const char* msg = duckdb_result_error(&result);
    // The message is taken from the result when it has one, otherwise from the statement.
    if (!msg) msg = duckdb_prepare_error(statement_);
    Error err(msg ? msg : "execute failed");
    duckdb_destroy_result(&result);
    return err;
  }
  duckdb_destroy_result(&result);
  return {};
}

Appender::~Appender() { Destroy(); }

Error Appender::LastError(const char* fallback) const {
  const char* msg = duckdb_appender_error(appender_);
  // An empty message counts as none, so the fallback text is used.
  return Error(msg && *msg ? msg : fallback);
}

Status Appender::AddColumn(const std::string& column) {
  if (duckdb_appender_add_column(appender_, column.c_str()) == DuckDBError) return LastError("cannot add column");
  return {};
}

Status Appender::AppendVarchar(std::string_view value) {
  if (duckdb_append_varchar_length(appender_, value.data(), value.size()) == DuckDBError)
    return LastError("append failed");
  return {};
}

Status Appender::AppendInt32(int32_t value) {
  if (duckdb_append_int32(appender_, value) == DuckDBError) return LastError("append failed");
  return {};
}

Status Appender::EndRow() {
  if (duckdb_appender_end_row(appender_) == DuckDBError) return LastError("end of row failed");
  return {};
}

Status Appender::Close() {
  Status st;
  // The appender is destroyed even when the flush fails, and the flush error is returned after the
  // handle is released.
  if (duckdb_appender_close(appender_) == DuckDBError) st = LastError("appender close failed");
  duckdb_appender_destroy(&appender_);
  appender_ = nullptr;
  return st;
}

void Appender::Destroy() {
  if (appender_) duckdb_appender_destroy(&appender_);
  appender_ = nullptr;
}

Status Transaction::Commit() {
  // The pointer is cleared before COMMIT runs, so a failed commit leaves nothing for the
  // destructor's rollback to act on.
  Database* db = std::exchange(database_, nullptr);
  if (!db) return Error("no active transaction");
  return db->Execute("COMMIT");
}

void Transaction::Rollback() {
  Database* db = std::exchange(database_, nullptr);
  // A database that has already been closed gets no ROLLBACK.
  if (db && db->is_open()) (void)db->Execute("ROLLBACK");
}

}  // namespace quillon::db
