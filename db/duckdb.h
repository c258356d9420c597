// A thin RAII layer over DuckDB's C API: database, query result, prepared statement, appender,
// transaction.
#pragma once

#include <duckdb.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace quillon::db {

using Options = std::vector<std::pair<std::string, std::string>>;

// `text` as an SQL string literal: in single quotes, with each quote inside doubled.
std::string QuoteString(std::string_view text);

class QueryResult;
class PreparedStatement;
class Appender;
class Transaction;

// One DuckDB database instance with the single connection the tool uses.
class Database {
 public:
  Database() = default;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  ~Database();

  // Opens or creates the database file at `path` with configuration `options`.
  // Extension auto-install and auto-load are always off, and `path` always names a file:
  // a relative path is handed over as "./path" so that names such as ":memory:" or
  // "md:x" are not read as anything but file names. The error is DuckDB's own text.
  static Result<Database> Open(const std::string& path, const Options& options = {});
  // Opens a database that lives in memory only, with the same settings as Open.
  static Result<Database> OpenInMemory(const Options& options = {});

  bool is_open() const { return database_ != nullptr; }
  // Runs `sql` in the current transaction or in autocommit.
  Status Execute(const std::string& sql);
  // Runs `sql` and returns all of its rows.
  Result<QueryResult> Query(const std::string& sql);
  // Runs a query and returns the first column of the first row as int64 (0 without rows).
  Result<int64_t> QueryInt(const std::string& sql);
  Result<PreparedStatement> Prepare(const std::string& sql);
  Result<Appender> NewAppender(const std::string& table);
  // Begins a transaction whose destructor rolls it back unless it was committed.
  Result<Transaction> Begin();
  // Disconnects and closes; a second call does nothing.
  Status Close();

 private:
  static Result<Database> OpenPath(const char* path, const Options& options);

  duckdb_database database_ = nullptr;
  duckdb_connection connection_ = nullptr;
};

// The rows of one query, held by DuckDB until destroyed. Rows and columns count from 0.
class QueryResult {
 public:
  QueryResult(const QueryResult&) = delete;
  QueryResult& operator=(const QueryResult&) = delete;
  QueryResult(QueryResult&& other) noexcept;
  QueryResult& operator=(QueryResult&& other) noexcept;
  ~QueryResult();

  uint64_t row_count();
  uint64_t column_count();
  std::string column_name(uint64_t column);

  bool IsNull(uint64_t row, uint64_t column);
  // A BLOB cell's bytes unchanged (so bytes that are not UTF-8 survive), any other cell in
  // DuckDB's text form; "" for NULL.
  std::string Text(uint64_t row, uint64_t column);
  // The cell as an integer; 0 for NULL or a value that does not convert.
  int64_t Int(uint64_t row, uint64_t column);

 private:
  friend class Database;
  QueryResult() = default;

  duckdb_result result_{};
};

class PreparedStatement {
 public:
  explicit PreparedStatement(duckdb_prepared_statement statement) : statement_(statement) {}
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;
  PreparedStatement(PreparedStatement&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}
  PreparedStatement& operator=(PreparedStatement&& other) noexcept;
  ~PreparedStatement();

  // Parameters count from 1.
  Status BindVarchar(uint64_t index, std::string_view value);
  Status Execute();

 private:
  duckdb_prepared_statement statement_ = nullptr;
};

// Appends rows to one table inside the connection's current transaction.
// Close() must run while that transaction is open: an appender destroyed with rows still
// buffered would write them in a transaction of its own.
class Appender {
 public:
  explicit Appender(duckdb_appender appender) : appender_(appender) {}
  Appender(const Appender&) = delete;
  Appender& operator=(const Appender&) = delete;
  Appender(Appender&& other) noexcept : appender_(std::exchange(other.appender_, nullptr)) {}
  Appender& operator=(Appender&&) = delete;
  ~Appender();

  // Adds `column` to the columns this appender fills, in the order of the values of each
  // row; once any is added, the table's other columns get their defaults.
  Status AddColumn(const std::string& column);
  Status AppendVarchar(std::string_view value);
  Status AppendInt32(int32_t value);
  Status EndRow();
  // Flushes the buffered rows and releases the appender.
  Status Close();
  // Releases the appender, discarding the error of any flush it makes (error paths only).
  void Destroy();

 private:
  Error LastError(const char* fallback) const;
  duckdb_appender appender_ = nullptr;
};

// A transaction begun on a Database; rolled back on destruction unless Commit ran.
class Transaction {
 public:
  explicit Transaction(Database* database) : database_(database) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  Transaction(Transaction&& other) noexcept : database_(std::exchange(other.database_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction() { Rollback(); }

  // Commits; after it, success or not, the rollback does nothing.
  Status Commit();
  // Rolls back if still active; errors are ignored.
  void Rollback();

 private:
  Database* database_;
};

}  // namespace quillon::db
