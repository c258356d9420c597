// show_index: prints what an index database and a statement file hold (a demo and test aid).
#include <cstdio>
#include <string>

#include "db/duckdb.h"

namespace {

using quillon::db::Database;

// Runs `sql` and prints its result as tab-separated lines with a header.
bool Print(Database& db, const std::string& sql) {
  auto result = db.Query(sql);
  if (!result.ok()) {
    std::fprintf(stderr, "%s\n", result.error().message().c_str());
    return false;
  }
  const uint64_t columns = result->column_count();
  for (uint64_t c = 0; c < columns; ++c) std::printf("%s%s", c ? "\t" : "", result->column_name(c).c_str());
  std::printf("\n");
  for (uint64_t row = 0; row < result->row_count(); ++row) {
    for (uint64_t c = 0; c < columns; ++c) {
      std::printf("%s%s", c ? "\t" : "", result->IsNull(row, c) ? "NULL" : result->Text(row, c).c_str());
    }
    std::printf("\n");
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: show_index INDEX_DB [STATEMENT_FILE]\n");
    return 2;
  }
  auto db = Database::Open(argv[1], {{"access_mode", "READ_ONLY"}});
  if (!db.ok()) {
    std::fprintf(stderr, "%s\n", db.error().message().c_str());
    return 1;
  }
  bool ok = Print(*db, "SELECT * FROM query ORDER BY binlog, row_id");
  if (ok && argc == 3) {
    std::printf("\n");
    ok = Print(*db, "SELECT id, query FROM read_parquet(" + quillon::db::QuoteString(argv[2]) + ")");
  }
  return ok ? 0 : 1;
}
