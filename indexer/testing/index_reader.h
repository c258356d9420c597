// Test helpers that read an index database and a statement file back through DuckDB.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "binlog/reader.h"

namespace quillon::testing {

struct IndexRow {
  std::string binlog, db_name, table_name;
  int64_t timestamp = 0;
  std::string type;
  int64_t row_id = 0, event_size = 0;
  bool operator==(const IndexRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const IndexRow& r) {
  return os << "{" << r.binlog << "|" << r.db_name << "|" << r.table_name << "|" << r.timestamp << "|" << r.type
            << "|" << r.row_id << "|" << r.event_size << "}";
}

struct StatementRow {
  int64_t id = 0;
  std::string query;
  bool operator==(const StatementRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const StatementRow& r) {
  return os << "{" << r.id << "|" << r.query.substr(0, 200) << "}";
}

// Rows of `query` in the database file, ordered by binlog, row_id and table position.
// The database must not be open elsewhere in this process.
std::vector<IndexRow> ReadIndex(const std::string& dbPath, const std::string& where = "");
// Rows of a statement file in file order; fails the test if DuckDB cannot read it.
std::vector<StatementRow> ReadStatements(const std::string& parquetPath);
// Runs a query returning one integer (for counts) on a database file opened read-only.
int64_t QueryInt(const std::string& dbPath, const std::string& sql);

// Keeps a database file open in a child process, holding DuckDB's lock on it, until destroyed.
class DatabaseHolder {
 public:
  explicit DatabaseHolder(const std::string& dbPath);
  DatabaseHolder(const DatabaseHolder&) = delete;
  DatabaseHolder& operator=(const DatabaseHolder&) = delete;
  ~DatabaseHolder();
  // Whether the child opened the database.
  bool holding() const { return holding_; }

 private:
  int child_ = -1;
  bool holding_ = false;
};

// Builds in-memory events for driving the intake directly.
binlog::Event QueryEvent(std::string_view sql, std::string_view schema = "", uint32_t timestamp = 1,
                         uint32_t size = 100);
binlog::Event AnnotateEvent(std::string_view sql, uint32_t timestamp = 1, uint32_t size = 50);
binlog::Event TableMapEvent(std::string_view database, std::string_view table, uint32_t size = 40);
binlog::Event RowsEvent(uint8_t type = binlog::kWriteRowsEventV1, uint32_t size = 30);
binlog::Event OtherEvent(uint8_t type = binlog::kXidEvent, uint32_t size = 31);

}  // namespace quillon::testing
