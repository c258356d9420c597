// Benchmark of the SQL parser and of statement classification over a realistic statement mix,
// against a single memchr pass over the same texts.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "indexer/indexer.h"
#include "sql/parser.h"

namespace {

// Statement texts as statement-based binlogs carry them: large multi-row INSERTs, UPDATE and
// DELETE with WHERE clauses, transaction brackets and some DDL.
std::vector<std::string> MakeMix() {
  // The fixed seed gives the same mix on every run, so the rates of separate runs can be compared.
  std::mt19937 rng(42);
  // Each call of num(hi) draws once from rng and gives a decimal text in [0, hi); num(20), for
  // example, gives "0" to "19". The order of the calls therefore fixes every text.
  auto num = [&](int hi) { return std::to_string(rng() % hi); };
  std::vector<std::string> mix;
  // Each batch adds BEGIN, one INSERT, 15 statements from the 5 rounds of 3 below, and COMMIT: 18
  // in all. The 10 batches 0, 20, …, 180 add 2 DDL statements each. That makes 200 × 18 + 10 × 2 =
  // 3620 statements per round.
  for (int batch = 0; batch < 200; ++batch) {
    mix.push_back("BEGIN");
    std::string insert =
        "INSERT INTO `shop`.`order_items` (`id`, `order_id`, `sku`, `qty`, `price`, `note`, "
        "`created_at`, `flags`) VALUES ";
    // Between 200 and 399 rows, so the INSERTs are by far the longest texts.
    int rows = 200 + static_cast<int>(rng() % 200);
    for (int r = 0; r < rows; ++r) {
      if (r) insert += ',';
      // Eight values per row, one for each listed column. The price is num(1000) '.' num(100),
      // such as "12.5". The note puts a doubled quote, backslash-escaped double quotes and a '#'
      // inside one string literal.
      insert += '(' + num(10000000) + ',' + num(100000) + ",'SKU-" + num(99999) + "'," + num(20) +
                ',' + num(1000) + '.' + num(100) + ",'it''s \\\"fine\\\" #" + num(1000) + "','2024-05-" +
                std::to_string(1 + rng() % 28) + " 10:11:12',";
      // The last column cycles with r % 3 through NULL, a hex literal and a negative number.
      insert += (r % 3 == 0) ? "NULL" : (r % 3 == 1 ? "0x1F" : "-1");
      insert += ')';
    }
    mix.push_back(insert);
    for (int k = 0; k < 5; ++k) {
      mix.push_back("UPDATE `shop`.`orders` SET `status` = 'paid', `updated_at` = NOW(), "
                    "`total` = `total` + " + num(500) + ".25 WHERE `id` = " + num(100000) +
                    " AND `status` IN ('new', 'pending') LIMIT 1");
      mix.push_back("DELETE FROM `shop`.`sessions` WHERE `expires_at` < '2024-05-01 00:00:00' "
                    "AND (`user_id` = " + num(5000) + " OR `user_id` IS NULL) ORDER BY `id` LIMIT 100");
      mix.push_back("UPDATE inventory i JOIN order_items oi ON oi.sku = i.sku SET i.qty = i.qty - "
                    "oi.qty WHERE oi.order_id = " + num(100000));
    }
    mix.push_back("COMMIT");
    if (batch % 20 == 0) {
      mix.push_back("CREATE TABLE IF NOT EXISTS `shop`.`audit_" + num(1000) +
                    "` (`id` bigint unsigned NOT NULL AUTO_INCREMENT, `event` varchar(64) NOT NULL "
                    "DEFAULT '', `payload` json DEFAULT NULL, `ts` timestamp(6) NOT NULL DEFAULT "
                    "CURRENT_TIMESTAMP(6), PRIMARY KEY (`id`), KEY `idx_ts` (`ts`)) ENGINE=InnoDB "
                    "DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_0900_ai_ci");
      mix.push_back("ALTER TABLE `shop`.`orders` ADD COLUMN `note_" + num(1000) +
                    "` text, ADD INDEX `idx_status` (`status`), ALGORITHM=INPLACE, LOCK=NONE");
    }
  }
  return mix;
}

// The steady clock does not move with changes to the system time, so the differences stay valid.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  std::vector<std::string> mix = MakeMix();
  // Total text bytes of one round, the base of the MB/s figures.
  size_t bytes = 0;
  for (const auto& s : mix) bytes += s.size();
  const int kRounds = 20;

  // Baseline: one read of every text, counting one byte value with memchr.
  size_t found = 0;
  auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < kRounds; ++round) {
    for (const auto& s : mix) {
      const char* p = s.data();
      const char* end = p + s.size();
      // None of the mix texts holds a newline, so the loop body never runs and each memchr call
      // reads its whole text once.
      while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr) {
        ++found;
        ++p;
      }
      // Adds 1 for each text of odd length, so found ends as kRounds times that count and is
      // printed with the other checks.
      found += s.size() & 1;
    }
  }
  double baseline = Seconds(start);

  // One Parser serves every statement of every round.
  quillon::sql::Parser parser;
  size_t parsed = 0, tables = 0;
  start = std::chrono::steady_clock::now();
  for (int round = 0; round < kRounds; ++round) {
    for (const auto& s : mix) {
      // A null result counts as a failed parse and is caught by the check at the end; only parsed
      // statements add their tables.
      if (const quillon::sql::Statement* stmt = parser.Parse(s)) {
        ++parsed;
        tables += stmt->tables.size();
      }
    }
  }
  double parsing = Seconds(start);

  // The whole classification of a Query event: keyword type, parse, tables through the cache.
  quillon::testing::TempDir dir;
  // The indexer is given a small file in the temporary directory to open as its binlog.
  quillon::testing::WriteStringToFile(dir.Join("binlog.000001"), "\xfe" "bin");
  auto indexer = quillon::NewBinlogIndexer(dir.path(), dir.Join("binlog.000001"), "index.db", "balanced");
  // Without an indexer there is nothing to time: the error is printed and the run fails.
  if (!indexer.ok()) {
    std::fprintf(stderr, "%s\n", indexer.error().message().c_str());
    return 1;
  }
  size_t classified = 0;
  start = std::chrono::steady_clock::now();
  for (int round = 0; round < kRounds; ++round) {
    for (const auto& s : mix) {
      // The keyword type from detectQueryType is passed in with the text and "shop" as the default
      // database, and the tables found are summed.
      classified += (*indexer)->ExtractSQLMetadata(quillon::detectQueryType(s), s, "shop").Tables.size();
    }
  }
  double classifying = Seconds(start);
  (void)(*indexer)->Close();

  // MB here is 10^6 bytes.
  double total_mb = static_cast<double>(bytes) * kRounds / 1e6;
  double statements = static_cast<double>(mix.size()) * kRounds;
  std::printf("mix: %zu statements, %.1f MB per round, %d rounds (checks %zu %zu %zu)\n",
              mix.size(), bytes / 1e6, kRounds, found, parsed, tables);
  std::printf("baseline memchr : %9.1f MB/s %12.0f statements/s\n", total_mb / baseline,
              statements / baseline);
  std::printf("Parser::Parse   : %9.1f MB/s %12.0f statements/s\n", total_mb / parsing,
              statements / parsing);
  std::printf("ExtractSQLMetadata: %7.1f MB/s %12.0f statements/s (%zu tables)\n", total_mb / classifying,
              statements / classifying, classified);
  // These are baseline time over measured time: 0.1 s of baseline against 2 s of parsing prints
  // 0.050.
  std::printf("ratio parse/baseline: %.3f, classification/baseline: %.3f\n", baseline / parsing,
              baseline / classifying);
  // The rates are printed first, so a run with parse failures still reports them, then exits with
  // 1.
  if (parsed != mix.size() * kRounds) {
    std::fprintf(stderr, "some statements of the mix did not parse\n");
    return 1;
  }
  return 0;
}
