// The three compression modes and every value each one selects, in one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "parquet/writer.h"

namespace quillon {

struct ModeSettings {
  std::string_view name;  // the mode word of the command line
  // Index database.
  const char* duckdbMemoryLimit;  // DuckDB's memory_limit
  // Batch.
  int64_t batchSize;         // records that make a flush due
  int64_t flushMemoryLimit;  // memory estimate above which a flush is due
  // String cache after a successful flush of a non-empty batch.
  size_t cacheLimit;         // entries above which the cache is replaced (0: never)
  size_t freshCacheSize;     // the entries a replacing cache is sized for
  bool releaseMemoryAfterFlush;  // return free memory to the system after each such flush
  // Statement file writer.
  parquet::Codec codec;
  int zstdLevel;  // with Codec::kZstd
  size_t pageBufferSize;
  int64_t rowsPerRowGroup;
  bool pageStatistics;
  bool pageBuffersInFiles;  // "tmp_buffers.*" in the base directory instead of memory
  // With page buffers in memory: the bytes of one column's pages beyond which they move to a
  // temporary file in the base directory for the rest of the row group (0: never).
  size_t pageBufferMemoryLimit;
};

// The mode named exactly by `word`, or nullptr when `word` names none of the three.
const ModeSettings* FindMode(std::string_view word);

// The settings that construction uses for `word`: those of "low-memory" and
// "high-compression" for exactly those words, the balanced ones for any other text.
const ModeSettings& SettingsForMode(std::string_view word);

// The statement file writer's options of `mode`. The directory of temporary page buffers (in
// files, or moved out of memory) is the absolute form of `basePath`, resolved now against the
// working directory; a failure to resolve it is kept in the options, for the writer to report
// only when it needs such a file.
parquet::WriterOptions WriterOptionsFor(const ModeSettings& mode, std::string_view basePath);

}  // namespace quillon
