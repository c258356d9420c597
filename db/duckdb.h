// A thin RAII layer over DuckDB's C API: database, prepared statement, appender, transaction.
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

  bool is_open() const { return db_ != nullptr; }
  // Runs `sql` in the current transaction or in autocommit.
  Status Execute(const std::string& sql);
  // Runs a query and returns the first column of the first row as int64 (for tests and tools).
  Result<int64_t> QueryInt(const std::string& sql);
  Result<PreparedStatement> Prepare(const std::string& sql);
  Result<Appender> NewAppender(const std::string& table);
  // Begins a transaction whose destructor rolls it back unless it was committed.
  Result<Transaction> Begin();
  // Disconnects and closes; a second call does nothing.
  Status Close();

  duckdb_connection connection() const { return con_; }

 private:
  duckdb_database db_ = nullptr;
  duckdb_connection con_ = nullptr;
};

class PreparedStatement {
 public:
  explicit PreparedStatement(duckdb_prepared_statement st) : st_(st) {}
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;
  PreparedStatement(PreparedStatement&& other) noexcept : st_(std::exchange(other.st_, nullptr)) {}
  PreparedStatement& operator=(PreparedStatement&& other) noexcept;
  ~PreparedStatement();

  // Parameters count from 1.
  Status BindVarchar(uint64_t index, std::string_view value);
  Status BindInt32(uint64_t index, int32_t value);
  Status Execute();

 private:
  duckdb_prepared_statement st_ = nullptr;
};

// Appends rows to one table inside the connection's current transaction.
// Close() must run while that transaction is open: an appender destroyed with rows still
// buffered would write them in a transaction of its own.
class Appender {
 public:
  explicit Appender(duckdb_appender app) : app_(app) {}
  Appender(const Appender&) = delete;
  Appender& operator=(const Appender&) = delete;
  Appender(Appender&& other) noexcept : app_(std::exchange(other.app_, nullptr)) {}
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
  duckdb_appender app_ = nullptr;
};

// A transaction begun on a Database; rolled back on destruction unless Commit ran.
class Transaction {
 public:
  explicit Transaction(Database* db) : db_(db) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction() { Rollback(); }

  // Commits; after it, success or not, the rollback does nothing.
  Status Commit();
  // Rolls back if still active; errors are ignored.
  void Rollback();

 private:
  Database* db_;
};

}  // namespace quillon::db
