// Statement-file writer benchmark: bytes written and time for three kinds of writer options (the memory ones also without their memory limit), as ratios to the mid-sized Zstandard pages.
// Usage: parquet_bench [statements=200000] [dir=/tmp] [--levels]
// With --levels it also tries Zstandard levels 1 to 9 with the large pages kept in files,
// which is how the level for those was chosen.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "parquet/testing/writer_options.h"
#include "parquet/writer.h"

namespace {

using quillon::parquet::ParquetRow;
using quillon::parquet::WriterOptions;
using quillon::parquet::testing::LargeZstdPagesInFiles;
using quillon::parquet::testing::MidZstdPages;
using quillon::parquet::testing::SmallSnappyPages;

// A fixed-seed linear congruential generator, so each run builds the same statements and file
// sizes can be compared across runs.
class Lcg {
 public:
  uint32_t Next() {
    // The update wraps modulo 2^64 as unsigned arithmetic, and Next returns the top 31 bits of the
    // state.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(state_ >> 33);
  }
  // Below(n) is Next() % n, a value in 0 to n-1; n must not be 0.
  uint32_t Below(uint32_t n) { return Next() % n; }

 private:
  uint64_t state_ = 42;
};

// Picked with Below(18), which must match the 18 entries here.
const char* const kNames[] = {"alice", "bob", "carol", "dave", "erin", "frank", "grace", "heidi", "ivan", "judy",
                              "mallory", "niaj", "olivia", "peggy", "rupert", "sybil", "trent", "victor"};
// Picked with Below(8), matching its 8 entries.
const char* const kCities[] = {"Lisbon", "Oslo", "Tallinn", "Bergen", "Porto", "Turku", "Gdansk", "Riga"};

// Statement texts in the proportions of a busy OLTP binlog: transactions of multi-row
// INSERTs, UPDATEs and DELETEs, with now and then a schema change.
std::vector<std::string> MakeStatements(size_t n) {
  // Each transaction is "BEGIN", one to four statements and "COMMIT"; the size checks stop at
  // exactly n texts, even in mid-transaction, and then no COMMIT is added.
  Lcg rng;
  std::vector<std::string> out;
  out.reserve(n);
  uint64_t order_id = 100000;
  uint64_t ts = 1700000000;
  char buf[512];
  while (out.size() < n) {
    out.emplace_back("BEGIN");
    const int statements = 1 + static_cast<int>(rng.Below(4));
    for (int s = 0; s < statements && out.size() < n; ++s) {
      // Time moves by 0 to 2 seconds per statement.
      ts += rng.Below(3);
      // Of ten outcomes, 0 to 3 give an order INSERT (40%), 4 to 6 a stock UPDATE (30%), 7 a
      // session DELETE and 8 an audit INSERT (10% each), and 9 mostly a customer UPDATE.
      switch (rng.Below(10)) {
        case 0:
        case 1:
        case 2:
        case 3: {
          std::string q = "INSERT INTO `shop`.`orders` (`id`, `customer`, `city`, `amount`, `created_at`, `note`) VALUES ";
          // One to twenty value tuples, each formatted into buf and appended, so an INSERT can
          // exceed buf's 512 bytes.
          const int rows = 1 + static_cast<int>(rng.Below(20));
          for (int r = 0; r < rows; ++r) {
            std::snprintf(buf, sizeof buf, "%s(%llu, '%s', '%s', %u.%02u, FROM_UNIXTIME(%llu), '%s order %u')",
                          r ? ", " : "", static_cast<unsigned long long>(++order_id), kNames[rng.Below(18)],
                          kCities[rng.Below(8)], rng.Below(5000), rng.Below(100), static_cast<unsigned long long>(ts),
                          rng.Below(2) ? "gift" : "regular", rng.Below(1000000));
            q += buf;
          }
          out.push_back(std::move(q));
          break;
        }
        case 4:
        case 5:
        case 6:
          std::snprintf(buf, sizeof buf,
                        "UPDATE `shop`.`stock` SET `qty` = `qty` - %u, `updated_at` = FROM_UNIXTIME(%llu) WHERE `item_id` = %u "
                        "AND `warehouse` = '%s'",
                        1 + rng.Below(5), static_cast<unsigned long long>(ts), rng.Below(200000), kCities[rng.Below(8)]);
          out.emplace_back(buf);
          break;
        case 7:
          std::snprintf(buf, sizeof buf, "DELETE FROM `shop`.`sessions` WHERE `expires_at` < FROM_UNIXTIME(%llu) LIMIT %u",
                        static_cast<unsigned long long>(ts - 3600), 100 + rng.Below(900));
          out.emplace_back(buf);
          break;
        case 8:
          std::snprintf(buf, sizeof buf,
                        "INSERT INTO `shop`.`audit` SET `user` = '%s', `action` = 'login', `ip` = '10.%u.%u.%u', `at` = %llu",
                        kNames[rng.Below(18)], rng.Below(256), rng.Below(256), rng.Below(256),
                        static_cast<unsigned long long>(ts));
          out.emplace_back(buf);
          break;
        default:
          // One in 50 of the tenth outcome, so about one statement in 500 is an ALTER.
          if (rng.Below(50) == 0) {
            std::snprintf(buf, sizeof buf, "ALTER TABLE `shop`.`t%u` ADD COLUMN `c%u` VARCHAR(%u) DEFAULT NULL",
                          rng.Below(100), rng.Below(1000), 16 + rng.Below(240));
          } else {
            std::snprintf(buf, sizeof buf, "UPDATE `shop`.`customers` SET `last_seen` = %llu WHERE `name` = '%s'",
                          static_cast<unsigned long long>(ts), kNames[rng.Below(18)]);
          }
          out.emplace_back(buf);
      }
    }
    if (out.size() < n) out.emplace_back("COMMIT");
  }
  return out;
}

// seconds is the fastest repeat; bytes is the file size after the last repeat.
struct Run {
  double seconds = 0;
  int64_t bytes = 0;
};

// Writes all rows in batches of 64, as the indexer hands them over; the best of `repeats` runs.
Run Measure(const std::vector<ParquetRow>& rows, const WriterOptions& options, const std::string& path, int repeats) {
  Run best;
  for (int r = 0; r < repeats; ++r) {
    // O_TRUNC empties the file so each repeat starts from zero bytes.
    auto file = quillon::File::Open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (!file.ok()) {
      std::fprintf(stderr, "%s\n", file.error().message().c_str());
      std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    {
      // The writer gets a pointer into the Result and lives in the inner scope, so it is gone
      // before fstat reads the size while file is still open.
      quillon::parquet::Writer w(&*file, options);
      // Batches of 64; the last may be shorter, since min picks the remainder.
      for (size_t i = 0; i < rows.size(); i += 64) {
        std::span<const ParquetRow> batch(rows.data() + i, std::min<size_t>(64, rows.size() - i));
        if (auto s = w.Write(batch); !s.ok()) {
          std::fprintf(stderr, "write: %s\n", s.error().message().c_str());
          std::exit(1);
        }
      }
      if (auto s = w.Close(); !s.ok()) {
        std::fprintf(stderr, "close: %s\n", s.error().message().c_str());
        std::exit(1);
      }
    }
    // The time covers writing, Close and the writer's destruction, but not the open.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct stat st;
    fstat(file->fd(), &st);
    if (r == 0 || seconds < best.seconds) best.seconds = seconds;
    best.bytes = st.st_size;
  }
  ::unlink(path.c_str());
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  size_t n = 200000;
  std::string dir = "/tmp";
  bool levels = false;
  int positional = 0;
  // "--levels" may appear anywhere; the first other argument is the statement count and any later
  // one the directory, with the last one winning.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--levels") == 0) {
      levels = true;
    } else if (positional++ == 0) {
      // A non-numeric count parses as 0.
      n = std::strtoull(argv[i], nullptr, 10);
    } else {
      dir = argv[i];
    }
  }
  // Line buffering shows each result as soon as it is printed, even when stdout is a pipe.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::vector<std::string> texts = MakeStatements(n);
  std::vector<ParquetRow> rows;
  rows.reserve(texts.size());
  size_t text_bytes = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    // Rows are numbered from 1 in generation order.
    rows.push_back(ParquetRow{static_cast<int32_t>(i + 1), texts[i]});
    text_bytes += texts[i].size();
  }
  std::printf("%zu statements, %.1f MB of text\n", rows.size(), text_bytes / 1e6);
  const std::string path = dir + "/parquet_bench.parquet";
  constexpr int kRepeats = 3;

  // The memory options as the modes use them, with a directory to move long texts' pages to.
  const Run baseline = Measure(rows, MidZstdPages(dir), path, kRepeats);
  // Size and time are ratios to the baseline, so it is measured first; MB/s counts statement text,
  // not file bytes, per second.
  auto report = [&](const char* name, const Run& r) {
    std::printf("%-32s %12lld bytes  %7.3f s  size %.3f  time %.3f  %6.1f MB/s\n", name, static_cast<long long>(r.bytes),
                r.seconds, static_cast<double>(r.bytes) / baseline.bytes, r.seconds / baseline.seconds,
                text_bytes / 1e6 / r.seconds);
  };
  report("zstd 3, 2 MiB pages", baseline);
  report("zstd 3, 2 MiB pages, no limit", Measure(rows, MidZstdPages(), path, kRepeats));
  report("snappy, 512 KiB pages", Measure(rows, SmallSnappyPages(dir), path, kRepeats));
  report("snappy, 512 KiB pages, no limit", Measure(rows, SmallSnappyPages(), path, kRepeats));
  report("zstd 1, 64 MiB pages in files", Measure(rows, LargeZstdPagesInFiles(dir), path, kRepeats));
  // Each level reuses the large-page file options with only zstd_level changed.
  if (levels) {
    for (int level = 1; level <= 9; ++level) {
      WriterOptions o = LargeZstdPagesInFiles(dir);
      o.zstd_level = level;
      char name[64];
      // A 64-byte name fits "zstd 9, 64 MiB pages in files" with room left.
      std::snprintf(name, sizeof name, "zstd %d, 64 MiB pages in files", level);
      report(name, Measure(rows, o, path, kRepeats));
    }
  }
  return 0;
}
