// Parquet writer for the statement file: rows of (id INT32, query BYTE_ARRAY UTF8).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/file.h"
#include "base/result.h"

namespace quillon::parquet {

// One row of the statement file. `Query` refers to text owned by the caller for the
// duration of the Write call that hands it over. The column is annotated as UTF-8 text, so
// callers hand over valid UTF-8 only: the writer stores the bytes as they are and checks
// nothing, and readers refuse a file holding other bytes.
struct ParquetRow {
  int32_t Id = 0;
  std::string_view Query;
};

enum class Codec { kSnappy, kZstd };

struct WriterOptions {
  Codec codec = Codec::kZstd;
  int zstd_level = 0;  // used with kZstd
  size_t page_buffer_size = 2097152;
  int64_t rows_per_row_group = 1000;
  bool page_statistics = false;
  // When set, each column's finished pages of the current row group go to a temporary
  // file "tmp_buffers.<random u32>" in `temp_dir` instead of memory.
  bool page_buffers_in_files = false;
  // With pages in memory: the most bytes of finished pages one column holds in memory for
  // the current row group (0: no limit). A page that would pass it moves that column's pages
  // of the row group to a temporary file in `temp_dir`, removed from the directory as soon as
  // it is made, so that none is ever left behind; the file written is the same either way.
  size_t page_buffer_memory_limit = 0;
  std::string temp_dir;                  // absolute directory, resolved at creation
  std::optional<Error> temp_dir_error;   // why `temp_dir` could not be resolved, if so
};

class Writer {
 public:
  // Writes into `out`, which stays owned by the caller and must outlive the writer.
  // Creation cannot fail and writes nothing.
  Writer(File* out, WriterOptions options);
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer();

  // Appends `rows` in order. Either takes them all, or fails after taking a leading part;
  // `*accepted` (when given) receives the number taken in both cases. After a failure that
  // leaves broken() false (no page buffer could be made, a text too large for any page),
  // the rows not taken may be handed over again.
  Status Write(std::span<const ParquetRow> rows, size_t* accepted = nullptr);
  // Writes the last row group, the indexes and the footer, and hands every buffered byte
  // to the file. Neither closes nor syncs the file. Returns the first error met.
  Status Close();

  // True once no later Write can succeed: the row-group limit was reached or a write to
  // the output failed (that first error is sticky).
  bool broken() const;

  // Bytes held by the writer's working buffers: the current pages' values, compression,
  // header and copy scratch, the finished pages of the current row group held in memory, and
  // the output buffer; now, and the most held at once so far. Not counted: pages in files,
  // the statistics and the compressor's own state.
  size_t buffered_bytes() const;
  size_t buffered_bytes_high_water() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillon::parquet
