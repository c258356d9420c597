// Flush throughput (index rows, statement-file write, commit) against a bare Appender loop.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"
#include "db/duckdb.h"
#include "indexer/indexer.h"
#include "indexer/modes.h"
#include "indexer/testing/index_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A realistic record: a row-logged statement of 150-250 bytes naming one or two tables.
std::string Statement(int i) {
  // Numbers taken from i make each text differ.
  return "UPDATE orders o JOIN items i ON i.id = o.item_id SET o.amount = o.amount + " + std::to_string(i) +
         ", i.qty = i.qty - 1 WHERE o.id = " + std::to_string(i * 7) + " AND o.customer = 'customer-" +
         std::to_string(i % 1000) + "'";
}

// Seconds spent in flush() for `batches` batches of `batchSize` records.
double TimeFlushes(const std::string& mode, int batchSize, int batches, size_t* rows) {
  quillon::testing::TempDir dir;
  quillon::testing::WriteStringToFile(dir.Join("binlog.000001"), "\xfe" "bin");
  auto ix = quillon::NewBinlogIndexer(dir.path(), dir.Join("binlog.000001"), "index.db", mode);
  if (!ix.ok()) {
    std::fprintf(stderr, "%s\n", ix.error().message().c_str());
    return -1;
  }
  double spent = 0;
  *rows = 0;
  int n = 0;
  // Each record is an annotate event, one table map (two for odd n) and a closing other event;
  // *rows counts one index row per table named, so 1 + n % 2.
  for (int b = 0; b < batches; ++b) {
    // Only batchSize - 1 records go in untimed, so the record completed inside the timed call is
    // the batchSize-th and triggers the flush; for a batch of 4, records 1 to 3 are untimed.
    for (int k = 0; k < batchSize - 1; ++k) {
      std::string sql = Statement(n);
      (void)(*ix)->onBinlogEvent(quillon::testing::AnnotateEvent(sql, 1700000000 + n, 300));
      (void)(*ix)->onBinlogEvent(quillon::testing::TableMapEvent("shop", "orders"));
      if (n % 2) (void)(*ix)->onBinlogEvent(quillon::testing::TableMapEvent("shop", "items"));
      (void)(*ix)->onBinlogEvent(quillon::testing::OtherEvent());
      *rows += 1 + (n % 2);
      ++n;
    }
    // The last record is added by hand so that the timed flush is the only one.
    std::string sql = Statement(n++);
    (void)(*ix)->onBinlogEvent(quillon::testing::AnnotateEvent(sql, 1700000000 + n, 300));
    (void)(*ix)->onBinlogEvent(quillon::testing::TableMapEvent("shop", "orders"));
    *rows += 1;
    // The clock covers just the event that completes the batch, so the time is the flush plus
    // handling that one event.
    auto start = Clock::now();
    (void)(*ix)->onBinlogEvent(quillon::testing::OtherEvent());  // records it and flushes by count
    spent += Seconds(start);
  }
  (void)(*ix)->Close();
  return spent;
}

// Seconds for appending the same number of index rows with a bare Appender, per batch.
double TimeBareAppender(int batches, size_t rows) {
  quillon::testing::TempDir dir;
  auto db = quillon::db::Database::Open(dir.Join("bare.db"), {{"memory_limit", "50MB"}, {"threads", "1"}});
  (void)db->Execute(quillon::CreateIndexTableSQL());
  // perBatch rounds down, so when rows is not divisible by batches a few rows are left out of the
  // comparison.
  const size_t perBatch = rows / static_cast<size_t>(batches);
  double spent = 0;
  int n = 0;
  for (int b = 0; b < batches; ++b) {
    // Each batch is timed from Begin through Commit, the bare counterpart of one flush's index
    // rows without a statement file.
    auto start = Clock::now();
    auto tx = db->Begin();
    auto app = db->NewAppender("query");
    for (size_t k = 0; k < perBatch; ++k) {
      (void)app->AppendVarchar("binlog.000001");
      (void)app->AppendVarchar("shop");
      (void)app->AppendVarchar(n % 2 ? "items" : "orders");
      (void)app->AppendInt32(1700000000 + n);
      (void)app->AppendVarchar("UPDATE");
      (void)app->AppendInt32(n);
      (void)app->AppendInt32(300);
      (void)app->EndRow();
      ++n;
    }
    (void)app->Close();
    (void)tx->Commit();
    spent += Seconds(start);
  }
  return spent;
}

}  // namespace

int main() {
  // ratio is flush time over bare time, so 2.00 means flushing takes twice as long as appending
  // the same rows bare.
  std::printf("%-17s %10s %12s %14s %14s %8s\n", "mode", "batch", "records/s", "flush rows/s", "bare rows/s", "ratio");
  struct Run {
    const char* mode;
    int batches;
  } runs[] = {{"low-memory", 200}, {"balanced", 40}, {"high-compression", 6}};
  for (const Run& r : runs) {
    // The batch size comes from the mode's settings, so each timed flush holds exactly one
    // mode-sized batch.
    const int batch = static_cast<int>(quillon::SettingsForMode(r.mode).batchSize);
    size_t rows = 0;
    double flush = TimeFlushes(r.mode, batch, r.batches, &rows);
    // The bare run gets the exact row count that TimeFlushes produced.
    double bare = TimeBareAppender(r.batches, rows);
    const double records = static_cast<double>(batch) * r.batches;
    std::printf("%-17s %10d %12.0f %14.0f %14.0f %8.2f\n", r.mode, batch, records / flush, rows / flush, rows / bare,
                flush / bare);
  }
  return 0;
}
