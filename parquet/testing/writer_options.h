// Three sets of writer options, named by what they are, that between them use every setting; shared by the writer's tests and its benchmark.
#pragma once

#include <string>
#include <vector>

#include "parquet/writer.h"

namespace quillon::parquet::testing {

// Snappy over 512 KiB pages, in row groups of 100, held in memory; with a `dir`, only up to
// two pages' worth per column, and beyond that in a temporary file there.
inline WriterOptions SmallSnappyPages(const std::string& dir = "") {
  WriterOptions o;
  o.codec = Codec::kSnappy;
  o.page_buffer_size = 524288;
  o.rows_per_row_group = 100;
  if (!dir.empty()) o.page_buffer_memory_limit = 2 * o.page_buffer_size;
  o.temp_dir = dir;
  return o;
}

// Zstandard at its default level over 2 MiB pages, in row groups of 1000, held in memory;
// with a `dir`, only up to two pages' worth per column, and beyond that in a temporary file there.
inline WriterOptions MidZstdPages(const std::string& dir = "") {
  WriterOptions o;
  o.codec = Codec::kZstd;
  o.zstd_level = 3;
  o.page_buffer_size = 2097152;
  o.rows_per_row_group = 1000;
  if (!dir.empty()) o.page_buffer_memory_limit = 2 * o.page_buffer_size;
  o.temp_dir = dir;
  return o;
}

// Zstandard level 1 over 64 MiB pages with page statistics, in row groups of 50000, the pages
// kept in temporary files in `dir`.
inline WriterOptions LargeZstdPagesInFiles(const std::string& dir) {
  WriterOptions o;
  o.codec = Codec::kZstd;
  o.zstd_level = 1;
  o.page_buffer_size = 67108864;
  o.rows_per_row_group = 50000;
  o.page_statistics = true;
  o.page_buffers_in_files = true;
  o.temp_dir = dir;
  return o;
}

struct NamedOptions {
  const char* name;
  WriterOptions options;
};

inline std::vector<NamedOptions> RepresentativeOptions(const std::string& dir) {
  return {{"small snappy pages", SmallSnappyPages(dir)},
          {"mid-sized zstd pages", MidZstdPages(dir)},
          {"large zstd pages in files, with statistics", LargeZstdPagesInFiles(dir)}};
}

}  // namespace quillon::parquet::testing
