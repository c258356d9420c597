// The table of compression modes, and the writer options built from a mode.
#include "indexer/modes.h"

#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "base/path.h"

namespace quillon {
namespace {

// The Zstandard level of "high-compression": the strongest that, with that mode's large pages,
// still writes the smallest files of the three modes and is not slower than "balanced" on
// statement texts. Measured with bench/parquet_bench.cpp --levels: level 1 with 64 MiB pages
// beats level 3 with 2 MiB pages on size and time; levels 2 to 4 lose on one or both, and
// levels from 5 on are more than twice as slow.
constexpr int kHighCompressionZstdLevel = 1;

constexpr ModeSettings kLowMemory = {
    .name = "low-memory",
    .duckdbMemoryLimit = "15MB",
    .batchSize = 100,
    .flushMemoryLimit = 2097152,
    .cacheLimit = 1000,
    .freshCacheSize = 100,
    .releaseMemoryAfterFlush = true,
    .codec = parquet::Codec::kSnappy,
    .zstdLevel = 0,
    .pageBufferSize = 524288,
    .rowsPerRowGroup = 100,
    .pageStatistics = false,
    .pageBuffersInFiles = false,
    .pageBufferMemoryLimit = 2 * 524288,
};

constexpr ModeSettings kBalanced = {
    .name = "balanced",
    .duckdbMemoryLimit = "50MB",
    .batchSize = 1000,
    .flushMemoryLimit = 10485760,
    .cacheLimit = 10000,
    .freshCacheSize = 1000,
    .releaseMemoryAfterFlush = false,
    .codec = parquet::Codec::kZstd,
    .zstdLevel = ZSTD_CLEVEL_DEFAULT,
    .pageBufferSize = 2097152,
    .rowsPerRowGroup = 1000,
    .pageStatistics = false,
    .pageBuffersInFiles = false,
    .pageBufferMemoryLimit = 2 * 2097152,
};

constexpr ModeSettings kHighCompression = {
    .name = "high-compression",
    .duckdbMemoryLimit = "512MB",
    .batchSize = 10000,
    .flushMemoryLimit = 104857600,
    .cacheLimit = 0,
    .freshCacheSize = 0,
    .releaseMemoryAfterFlush = false,
    .codec = parquet::Codec::kZstd,
    .zstdLevel = kHighCompressionZstdLevel,
    .pageBufferSize = 67108864,
    .rowsPerRowGroup = 50000,
    .pageStatistics = true,
    .pageBuffersInFiles = true,
    .pageBufferMemoryLimit = 0,
};

constexpr const ModeSettings* kModes[] = {&kLowMemory, &kBalanced, &kHighCompression};

}  // namespace

const ModeSettings* FindMode(std::string_view word) {
  for (const ModeSettings* mode : kModes) {
    if (mode->name == word) return mode;
  }
  return nullptr;
}

const ModeSettings& SettingsForMode(std::string_view word) {
  const ModeSettings* mode = FindMode(word);
  return mode != nullptr ? *mode : kBalanced;
}

parquet::WriterOptions WriterOptionsFor(const ModeSettings& mode, std::string_view basePath) {
  parquet::WriterOptions options;
  options.codec = mode.codec;
  options.zstd_level = mode.zstdLevel;
  options.page_buffer_size = mode.pageBufferSize;
  options.rows_per_row_group = mode.rowsPerRowGroup;
  options.page_statistics = mode.pageStatistics;
  options.page_buffers_in_files = mode.pageBuffersInFiles;
  options.page_buffer_memory_limit = mode.pageBufferMemoryLimit;
  if (!mode.pageBuffersInFiles && mode.pageBufferMemoryLimit == 0) return options;
  if (!basePath.empty() && basePath.front() == '/') {
    options.temp_dir = CleanPath(basePath);
    return options;
  }
  std::string cwd(PATH_MAX, '\0');
  if (::getcwd(cwd.data(), cwd.size()) == nullptr) {
    options.temp_dir_error =
        SystemError("resolve the directory of the page buffers " + std::string(basePath), errno);
  } else {
    cwd.resize(std::strlen(cwd.c_str()));
    options.temp_dir = JoinPath(cwd, basePath);
  }
  return options;
}

}  // namespace quillon
