// show_index: prints what an index database and a statement file hold (a demo and test aid).
#include <duckdb.h>

#include <cstdio>
#include <string>

namespace {

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  return out + "'";
}

// Runs `sql` and prints its result as tab-separated lines with a header.
bool Print(duckdb_connection con, const std::string& sql) {
  duckdb_result r{};
  if (duckdb_query(con, sql.c_str(), &r) == DuckDBError) {
    std::fprintf(stderr, "%s\n", duckdb_result_error(&r));
    duckdb_destroy_result(&r);
    return false;
  }
  const idx_t cols = duckdb_column_count(&r);
  for (idx_t c = 0; c < cols; ++c) std::printf("%s%s", c ? "\t" : "", duckdb_column_name(&r, c));
  std::printf("\n");
  for (idx_t row = 0; row < duckdb_row_count(&r); ++row) {
    for (idx_t c = 0; c < cols; ++c) {
      char* v = duckdb_value_varchar(&r, c, row);
      std::printf("%s%s", c ? "\t" : "", v ? v : "NULL");
      duckdb_free(v);
    }
    std::printf("\n");
  }
  duckdb_destroy_result(&r);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: show_index INDEX_DB [STATEMENT_FILE]\n");
    return 2;
  }
  duckdb_database db = nullptr;
  duckdb_connection con = nullptr;
  duckdb_config config = nullptr;
  duckdb_create_config(&config);
  duckdb_set_config(config, "access_mode", "READ_ONLY");
  duckdb_set_config(config, "autoinstall_known_extensions", "false");
  duckdb_set_config(config, "autoload_known_extensions", "false");
  char* err = nullptr;
  std::string path = argv[1][0] == '/' ? argv[1] : std::string("./") + argv[1];
  if (duckdb_open_ext(path.c_str(), &db, config, &err) == DuckDBError) {
    std::fprintf(stderr, "%s\n", err ? err : "cannot open database");
    return 1;
  }
  duckdb_destroy_config(&config);
  duckdb_connect(db, &con);
  bool ok = Print(con, "SELECT * FROM query ORDER BY binlog, row_id");
  if (ok && argc == 3) {
    std::printf("\n");
    ok = Print(con, "SELECT id, query FROM read_parquet(" + Quote(argv[2]) + ")");
  }
  duckdb_disconnect(&con);
  duckdb_close(&db);
  return ok ? 0 : 1;
}
