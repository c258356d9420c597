// The statement-file writer: pages, row groups, page index and footer of a two-column Parquet file.
#include "parquet/writer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <snappy.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "base/path.h"
#include "parquet/encoding.h"
#include "parquet/thrift.h"

namespace quillon::parquet {
namespace {

constexpr char kMagic[] = "PAR1";
constexpr size_t kOutputBufferSize = 32 * 1024;
constexpr size_t kCopyChunkSize = 1 << 20;
constexpr int64_t kMaxPageSize = INT32_MAX;
constexpr char kCreatedBy[] = "quillon version 0.1.0";
constexpr char kRowGroupLimitText[] = "the limit of 32767 row groups has been reached";

// Parquet enum values written by this file.
constexpr int32_t kTypeInt32 = 1;
constexpr int32_t kTypeByteArray = 6;
constexpr int32_t kEncodingPlain = 0;
constexpr int32_t kEncodingDeltaLength = 6;
constexpr int32_t kPageDataV2 = 3;
constexpr int32_t kCodecSnappy = 1;
constexpr int32_t kCodecZstd = 6;
constexpr int32_t kConvertedUtf8 = 0;
constexpr int32_t kConvertedInt32 = 17;

std::string PageSizeError(int64_t size) {
  return "page size limit exceeded: " + std::to_string(size) + ">" + std::to_string(kMaxPageSize);
}

void PutInt32Le(int32_t v, std::string* out) {
  const uint32_t u = static_cast<uint32_t>(v);
  const char bytes[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                         static_cast<char>(u >> 24)};
  out->append(bytes, 4);
}

std::string Int32Bytes(int32_t v) {
  std::string s;
  PutInt32Le(v, &s);
  return s;
}

int Sign(int v) { return (v > 0) - (v < 0); }
int CompareIds(int32_t a, int32_t b) { return (a > b) - (a < b); }

int32_t ReadInt32Le(std::string_view b) {
  const auto byte = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[i])) << (8 * i); };
  return static_cast<int32_t>(byte(0) | byte(1) | byte(2) | byte(3));
}

// Asks for transparent huge pages over a large buffer: filling a 64 MiB page otherwise
// takes a page fault for every 4 KiB, which costs more than copying the bytes.
void AdviseHugePages(void* data, size_t size) {
  constexpr size_t kWorthIt = 4 << 20;
  if (size < kWorthIt) return;
  const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// A growable byte buffer whose bytes are not cleared on growth, for compressor output.
class RawBuffer {
 public:
  char* Prepare(size_t capacity) {
    if (capacity > capacity_) {
      data_ = std::make_unique_for_overwrite<char[]>(capacity);
      capacity_ = capacity;
      AdviseHugePages(data_.get(), capacity);
    }
    size_ = 0;
    return data_.get();
  }
  void set_size(size_t n) { size_ = n; }
  const char* data() const { return data_.get(); }
  size_t size() const { return size_; }
  operator std::string_view() const { return std::string_view(data_.get(), size_); }  // NOLINT

 private:
  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

// The bytes between the writer and the statement file. Remembers the first failed write:
// once a write failed the file has a hole, so nothing after it may reach the file.
class OutputBuffer {
 public:
  explicit OutputBuffer(File* file) : file_(file) {}

  uint64_t position() const { return position_; }
  bool failed() const { return error_.has_value(); }
  const Error& error() const { return *error_; }

  Status Append(const void* data, size_t size) {
    if (error_) return *error_;
    if (buffer_.size() + size > kOutputBufferSize) {
      if (Status s = Flush(); !s.ok()) return s;
      if (size >= kOutputBufferSize) {
        // Large spans go straight to the file instead of through the buffer.
        if (Status s = file_->WriteAll(data, size); !s.ok()) return Fail(std::move(s).error());
        position_ += size;
        return {};
      }
    }
    if (buffer_.capacity() < kOutputBufferSize) buffer_.reserve(kOutputBufferSize);
    buffer_.append(static_cast<const char*>(data), size);
    position_ += size;
    return {};
  }
  Status Append(std::string_view s) { return Append(s.data(), s.size()); }

  Status Flush() {
    if (error_) return *error_;
    if (buffer_.empty()) return {};
    Status s = file_->WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
    if (!s.ok()) return Fail(std::move(s).error());
    return {};
  }

 private:
  Status Fail(Error e) {
    error_ = std::move(e);
    return *error_;
  }

  File* file_;
  std::string buffer_;
  uint64_t position_ = 0;
  std::optional<Error> error_;
};

// The finished pages of one column in the current row group: in memory, or in a temporary
// file created at the first page.
class PageBuffer {
 public:
  uint64_t size() const { return size_; }
  bool is_open() const { return file_.is_open(); }

  // Creates the temporary file "tmp_buffers.<random>" in `dir`, never over an existing one.
  Status OpenTemp(const std::string& dir, std::mt19937* rng) {
    for (;;) {
      std::string path = JoinPath(dir, "tmp_buffers." + std::to_string((*rng)()));
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) {
        file_ = File(fd, std::move(path));
        return {};
      }
      if (errno == EINTR || errno == EEXIST) continue;  // a clash draws another number
      return SystemError("create " + path, errno);
    }
  }

  Status Append(std::string_view header, std::string_view body) {
    if (!file_.is_open()) {
      memory_.append(header);
      memory_.append(body);
      size_ += header.size() + body.size();
      return {};
    }
    if (file_dirty_) {
      // A failed append may have left part of a page behind: continue after the last whole one.
      if (Status s = file_.Seek(size_); !s.ok()) return s;
      file_dirty_ = false;
    }
    Status s = file_.WriteAll(header.data(), header.size());
    if (s.ok()) s = file_.WriteAll(body.data(), body.size());
    if (!s.ok()) {
      file_dirty_ = true;
      return s;
    }
    size_ += header.size() + body.size();
    return {};
  }

  Status CopyTo(OutputBuffer* out, std::string* scratch) {
    if (!file_.is_open()) return out->Append(memory_);
    if (scratch->size() < kCopyChunkSize) scratch->resize(kCopyChunkSize);
    for (uint64_t done = 0; done < size_;) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(kCopyChunkSize, size_ - done));
      Result<size_t> got = file_.ReadAt(scratch->data(), want, done);
      if (!got.ok()) return std::move(got).error();
      if (*got != want) return Error("read " + file_.path() + ": unexpected end of file");
      if (Status s = out->Append(scratch->data(), want); !s.ok()) return s;
      done += want;
    }
    return {};
  }

  // Forgets the pages; a temporary file is removed and then closed.
  Status Release() {
    memory_.clear();
    size_ = 0;
    file_dirty_ = false;
    if (!file_.is_open()) return {};
    Status s;
    if (::unlink(file_.path().c_str()) < 0) s = SystemError("remove " + file_.path(), errno);
    Status c = file_.Close();
    file_ = File();
    return s.ok() ? c : s;
  }

 private:
  std::string memory_;
  File file_;
  uint64_t size_ = 0;
  bool file_dirty_ = false;
};

struct PageInfo {
  uint64_t offset;  // within the page buffer
  int32_t size;     // header plus body
  int64_t first_row;
};

// What the footer and the page index need of one written column chunk.
struct ChunkRecord {
  int64_t num_values = 0;
  int64_t total_uncompressed = 0;
  int64_t total_compressed = 0;
  int64_t data_page_offset = 0;
  int32_t num_pages = 0;
  std::string min_value, max_value;
  std::string column_index, offset_index;
  int64_t column_index_offset = 0, offset_index_offset = 0;
};

struct RowGroupRecord {
  std::array<ChunkRecord, 2> chunks;
  int64_t num_rows = 0;
  int64_t file_offset = 0;
};

void WriteStatistics(ThriftWriter* t, int16_t field, std::string_view min, std::string_view max, bool deprecated_too) {
  t->BeginStruct(field);
  if (deprecated_too) {
    t->Binary(1, max);
    t->Binary(2, min);
  }
  t->Binary(5, max);
  t->Binary(6, min);
  t->EndStruct();
}

}  // namespace

// One column of the current row group: the values of its current page, its finished pages
// and what its chunk statistics and indexes need.
struct Column {
  explicit Column(bool text) : is_text(text) {}

  const bool is_text;

  // Current page. `values` holds PLAIN int32s for `id`. For `query` it holds `gap` bytes kept
  // free for the encoded lengths and then the concatenated texts, so that the page's encoded
  // form is contiguous without copying the texts.
  std::string values;
  size_t gap = 0;
  // Room taken for `values` at the first row: growing by doubling instead would copy
  // a large page once more and touch twice its memory.
  size_t reserve = 0;
  std::vector<uint32_t> lengths;
  size_t collected = 0;
  int32_t page_values = 0;
  int32_t min_id = 0, max_id = 0;
  size_t min_offset = 0, min_length = 0, max_offset = 0, max_length = 0;

  // Current chunk.
  PageBuffer buffer;
  std::vector<PageInfo> pages;
  std::vector<std::string> index_mins, index_maxs;
  OrderTracker min_order, max_order;
  int64_t chunk_values = 0;
  int64_t total_uncompressed = 0, total_compressed = 0;
  std::string chunk_min, chunk_max;
  int32_t chunk_min_id = 0, chunk_max_id = 0;

  std::string_view PageMin() const { return std::string_view(values).substr(min_offset, min_length); }
  std::string_view PageMax() const { return std::string_view(values).substr(max_offset, max_length); }

  void AddId(int32_t id) {
    if (page_values == 0 || id < min_id) min_id = id;
    if (page_values == 0 || id > max_id) max_id = id;
    if (values.capacity() < reserve) values.reserve(reserve);
    PutInt32Le(id, &values);
    collected += 4;
    ++page_values;
  }

  void AddText(std::string_view text) {
    const size_t offset = values.size();
    if (values.capacity() < reserve) {
      values.reserve(reserve);
      AdviseHugePages(values.data(), values.capacity());
    }
    values.append(text);
    lengths.push_back(static_cast<uint32_t>(text.size()));
    if (page_values == 0 || text < PageMin()) min_offset = offset, min_length = text.size();
    if (page_values == 0 || text > PageMax()) max_offset = offset, max_length = text.size();
    collected += text.size() + 4;
    ++page_values;
  }

  size_t text_bytes() const { return values.size() - gap; }

  // Makes room for `size` bytes of encoded lengths before the texts.
  void GrowGap(size_t size) {
    if (size <= gap) return;
    const size_t grown = std::max(size * 2, gap * 2);
    values.insert(0, grown - gap, '\0');
    min_offset += grown - gap;
    max_offset += grown - gap;
    gap = grown;
  }

  void ResetPage() {
    values.resize(gap);
    lengths.clear();
    collected = 0;
    page_values = 0;
  }

  void ResetChunk() {
    pages.clear();
    index_mins.clear();
    index_maxs.clear();
    min_order = OrderTracker();
    max_order = OrderTracker();
    chunk_values = 0;
    total_uncompressed = total_compressed = 0;
  }
};

struct Writer::Impl {
  Impl(File* out, WriterOptions opts)
      : options(std::move(opts)), output(out), id(false), query(true), rng(std::random_device{}()) {
    rows_per_group = std::max<int64_t>(1, options.rows_per_row_group);
    page_threshold = options.page_buffer_size / 100 * 98 + options.page_buffer_size % 100 * 98 / 100;
    // A first guess at the size of a page's encoded lengths; a page that needs more widens it.
    query.GrowGap(std::min<size_t>(page_threshold / 64, 1 << 20) / 2 + 32);
    query.reserve = query.gap + page_threshold;
    id.reserve = static_cast<size_t>(std::clamp<int64_t>(rows_per_group, 1,
                                                         static_cast<int64_t>(page_threshold / 4 + 1))) * 4;
  }
  ~Impl() {
    if (zstd) ZSTD_freeCCtx(zstd);
  }

  WriterOptions options;
  int64_t rows_per_group;
  size_t page_threshold;
  OutputBuffer output;
  Column id, query;
  std::mt19937 rng;
  ZSTD_CCtx* zstd = nullptr;

  bool magic_written = false;
  bool closed = false;
  int64_t rows_in_group = 0;
  std::vector<RowGroupRecord> row_groups;
  std::optional<Error> limit_error;  // set once the row-group limit was hit
  std::optional<Error> fatal_error;  // a row group was only partly copied into the file

  // Scratch buffers reused by every page.
  std::string encoded_lengths, header, copy_scratch;
  RawBuffer compressed;

  const Error* Broken() const {
    if (limit_error) return &*limit_error;
    if (fatal_error) return &*fatal_error;
    if (output.failed()) return &output.error();
    return nullptr;
  }

  Status Compress(std::string_view in) {
    if (options.codec == Codec::kSnappy) {
      char* out = compressed.Prepare(snappy::MaxCompressedLength(in.size()));
      size_t n = 0;
      snappy::RawCompress(in.data(), in.size(), out, &n);
      compressed.set_size(n);
      return {};
    }
    if (!zstd) {
      zstd = ZSTD_createCCtx();
      if (!zstd) return Error("zstd: cannot create a compression context");
      ZSTD_CCtx_setParameter(zstd, ZSTD_c_compressionLevel, options.zstd_level);
      ZSTD_CCtx_setParameter(zstd, ZSTD_c_checksumFlag, 0);
    }
    const size_t bound = ZSTD_compressBound(in.size());
    const size_t n = ZSTD_compress2(zstd, compressed.Prepare(bound), bound, in.data(), in.size());
    if (ZSTD_isError(n)) return Error(std::string("zstd: ") + ZSTD_getErrorName(n));
    compressed.set_size(n);
    return {};
  }

  // Turns the column's collected values into one data page in its page buffer.
  Status CutPage(Column& c) {
    if (c.page_values == 0) return {};
    if (options.page_buffers_in_files && !c.buffer.is_open()) {
      if (options.temp_dir_error) return *options.temp_dir_error;
      if (Status s = c.buffer.OpenTemp(options.temp_dir, &rng); !s.ok()) return s;
    }
    std::string_view values = c.values;
    if (c.is_text) {
      encoded_lengths.clear();
      AppendDeltaBinaryPacked(c.lengths, &encoded_lengths);
      c.GrowGap(encoded_lengths.size());
      const size_t start = c.gap - encoded_lengths.size();
      std::memcpy(c.values.data() + start, encoded_lengths.data(), encoded_lengths.size());
      values = std::string_view(c.values).substr(start);
    }
    if (static_cast<uint64_t>(values.size()) > static_cast<uint64_t>(kMaxPageSize)) {
      return Error(PageSizeError(static_cast<int64_t>(values.size())));
    }
    if (Status s = Compress(values); !s.ok()) return s;
    const uint32_t crc = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0),
                                                     reinterpret_cast<const Bytef*>(compressed.data()),
                                                     static_cast<uInt>(compressed.size())));
    if (compressed.size() > static_cast<size_t>(kMaxPageSize)) {
      return Error(PageSizeError(static_cast<int64_t>(compressed.size())));
    }

    std::string min_bytes, max_bytes;  // the page bounds in their PLAIN form
    std::string_view page_min, page_max;
    if (c.is_text) {
      page_min = c.PageMin();
      page_max = c.PageMax();
    } else {
      min_bytes = Int32Bytes(c.min_id);
      max_bytes = Int32Bytes(c.max_id);
      page_min = min_bytes;
      page_max = max_bytes;
    }

    header.clear();
    ThriftWriter t(&header);
    t.I32(1, kPageDataV2);
    t.I32(2, static_cast<int32_t>(values.size()));
    t.I32(3, static_cast<int32_t>(compressed.size()));
    t.I32(4, static_cast<int32_t>(crc));
    t.BeginStruct(8);
    t.I32(1, c.page_values);
    t.I32(2, 0);
    t.I32(3, c.page_values);
    t.I32(4, c.is_text ? kEncodingDeltaLength : kEncodingPlain);
    t.I32(5, 0);
    t.I32(6, 0);
    t.Bool(7, true);
    if (options.page_statistics) WriteStatistics(&t, 8, page_min, page_max, true);
    t.EndStruct();
    t.EndStruct();

    const uint64_t offset = c.buffer.size();
    if (Status s = c.buffer.Append(header, compressed); !s.ok()) return s;

    // The page is in its buffer: from here on nothing can fail.
    c.pages.push_back(PageInfo{offset, static_cast<int32_t>(header.size() + compressed.size()),
                               rows_in_group - c.page_values});
    std::string index_min, index_max;
    if (c.is_text) {
      index_min.assign(TextIndexMin(page_min));
      TextIndexMax(page_max, &index_max);
    } else {
      index_min = std::move(min_bytes);
      index_max = std::move(max_bytes);
    }
    if (c.index_mins.empty()) {
      c.min_order.Add(0);
      c.max_order.Add(0);
    } else if (c.is_text) {
      c.min_order.Add(Sign(std::string_view(index_min).compare(c.index_mins.back())));
      c.max_order.Add(Sign(std::string_view(index_max).compare(c.index_maxs.back())));
    } else {
      c.min_order.Add(CompareIds(c.min_id, ReadInt32Le(c.index_mins.back())));
      c.max_order.Add(CompareIds(c.max_id, ReadInt32Le(c.index_maxs.back())));
    }
    c.index_mins.push_back(std::move(index_min));
    c.index_maxs.push_back(std::move(index_max));

    if (c.is_text) {
      if (c.chunk_values == 0 || page_min < c.chunk_min) c.chunk_min.assign(page_min);
      if (c.chunk_values == 0 || page_max > c.chunk_max) c.chunk_max.assign(page_max);
    } else {
      if (c.chunk_values == 0 || c.min_id < c.chunk_min_id) c.chunk_min_id = c.min_id;
      if (c.chunk_values == 0 || c.max_id > c.chunk_max_id) c.chunk_max_id = c.max_id;
    }
    c.chunk_values += c.page_values;
    c.total_uncompressed += static_cast<int64_t>(header.size() + values.size());
    c.total_compressed += static_cast<int64_t>(header.size() + compressed.size());
    c.ResetPage();
    return {};
  }

  // Copies the column's pages into the file and describes them for the footer.
  Status CopyChunk(Column& c, ChunkRecord* rec) {
    rec->data_page_offset = static_cast<int64_t>(output.position());
    if (Status s = c.buffer.CopyTo(&output, &copy_scratch); !s.ok()) return s;
    rec->num_values = c.chunk_values;
    rec->total_uncompressed = c.total_uncompressed;
    rec->total_compressed = c.total_compressed;
    rec->num_pages = static_cast<int32_t>(c.pages.size());
    if (c.is_text) {
      rec->min_value = c.chunk_min;
      rec->max_value = c.chunk_max;
    } else {
      rec->min_value = Int32Bytes(c.chunk_min_id);
      rec->max_value = Int32Bytes(c.chunk_max_id);
    }

    const uint32_t n = static_cast<uint32_t>(c.pages.size());
    ThriftWriter ci(&rec->column_index);
    ci.BeginList(1, ThriftType::kBoolTrue, n);
    for (uint32_t i = 0; i < n; ++i) ci.ElementBool(false);
    ci.BeginList(2, ThriftType::kBinary, n);
    for (const std::string& v : c.index_mins) ci.ElementBinary(v);
    ci.BeginList(3, ThriftType::kBinary, n);
    for (const std::string& v : c.index_maxs) ci.ElementBinary(v);
    ci.I32(4, static_cast<int32_t>(CombineOrders(c.min_order, c.max_order)));
    ci.BeginList(5, ThriftType::kI64, n);
    for (uint32_t i = 0; i < n; ++i) ci.ElementI64(0);
    ci.EndStruct();

    ThriftWriter oi(&rec->offset_index);
    oi.BeginList(1, ThriftType::kStruct, n);
    for (const PageInfo& p : c.pages) {
      oi.BeginStructElement();
      oi.I64(1, rec->data_page_offset + static_cast<int64_t>(p.offset));
      oi.I32(2, p.size);
      oi.I64(3, p.first_row);
      oi.EndStruct();
    }
    oi.EndStruct();
    return {};
  }

  Status WriteRowGroup() {
    if (const Error* e = Broken()) return *e;
    if (row_groups.size() >= static_cast<size_t>(INT16_MAX)) {
      limit_error = Error(kRowGroupLimitText);
      return *limit_error;
    }
    if (Status s = CutPage(id); !s.ok()) return s;
    if (Status s = CutPage(query); !s.ok()) return s;

    // Bytes now go to the file; a failure past this point leaves it unusable.
    Status s = CopyRowGroup();
    if (!s.ok() && !output.failed()) fatal_error = s.error();
    return s;
  }

  // The leading magic goes in with the first row group, or at close for a file without one.
  Status WriteMagicOnce() {
    if (magic_written) return {};
    if (Status s = output.Append(kMagic, 4); !s.ok()) return s;
    magic_written = true;
    return {};
  }

  Status CopyRowGroup() {
    if (Status s = WriteMagicOnce(); !s.ok()) return s;
    RowGroupRecord rec;
    rec.num_rows = rows_in_group;
    rec.file_offset = static_cast<int64_t>(output.position());
    if (Status s = CopyChunk(id, &rec.chunks[0]); !s.ok()) return s;
    if (Status s = CopyChunk(query, &rec.chunks[1]); !s.ok()) return s;
    row_groups.push_back(std::move(rec));
    rows_in_group = 0;
    Status released = id.buffer.Release();
    Status released_query = query.buffer.Release();
    id.ResetChunk();
    query.ResetChunk();
    if (!released.ok()) return released;
    return released_query;
  }

  // The encoded size the current `query` page would have with `text` added.
  int64_t TextPageSizeWith(size_t text_size) const {
    if (text_size > UINT32_MAX) return static_cast<int64_t>(query.text_bytes() + text_size);
    const size_t bytes = query.text_bytes() + text_size;
    // Cheap bound first: a block of 128 lengths never takes more than 530 bytes.
    const size_t dbp_bound = 32 + (query.lengths.size() / 128 + 1) * 530;
    if (bytes + dbp_bound <= static_cast<size_t>(kMaxPageSize)) return static_cast<int64_t>(bytes);
    return static_cast<int64_t>(bytes + DeltaBinaryPackedSizeWith(query.lengths, static_cast<uint32_t>(text_size)));
  }

  Status TakeRow(const ParquetRow& row) {
    if (rows_in_group >= rows_per_group) {
      if (Status s = WriteRowGroup(); !s.ok()) return s;
    }
    if (id.collected >= page_threshold) {
      if (Status s = CutPage(id); !s.ok()) return s;
    }
    if (query.collected >= page_threshold) {
      if (Status s = CutPage(query); !s.ok()) return s;
    }
    if (TextPageSizeWith(row.Query.size()) > kMaxPageSize) {
      // The text may still fit in a page of its own.
      if (Status s = CutPage(query); !s.ok()) return s;
      if (int64_t size = TextPageSizeWith(row.Query.size()); size > kMaxPageSize) return Error(PageSizeError(size));
    }
    id.AddId(row.Id);
    query.AddText(row.Query);
    ++rows_in_group;
    return {};
  }

  Status Write(std::span<const ParquetRow> rows, size_t* accepted) {
    size_t taken = 0;
    Status s;
    if (closed) {
      s = Error("write to a closed statement file writer");
    } else if (const Error* e = Broken()) {
      s = *e;
    } else {
      for (const ParquetRow& row : rows) {
        s = TakeRow(row);
        if (!s.ok()) break;
        ++taken;
      }
    }
    if (accepted) *accepted = taken;
    return s;
  }

  Status WriteFooter() {
    std::string meta;
    ThriftWriter t(&meta);
    t.I32(1, 2);
    t.BeginList(2, ThriftType::kStruct, 3);
    t.BeginStructElement();
    t.Binary(4, "ParquetRow");
    t.I32(5, 2);
    t.EndStruct();
    t.BeginStructElement();
    t.I32(1, kTypeInt32);
    t.I32(3, 0);
    t.Binary(4, "id");
    t.I32(6, kConvertedInt32);
    t.BeginStruct(10);
    t.BeginStruct(10);
    t.I8(1, 32);
    t.Bool(2, true);
    t.EndStruct();
    t.EndStruct();
    t.EndStruct();
    t.BeginStructElement();
    t.I32(1, kTypeByteArray);
    t.I32(3, 0);
    t.Binary(4, "query");
    t.I32(6, kConvertedUtf8);
    t.BeginStruct(10);
    t.BeginStruct(1);
    t.EndStruct();
    t.EndStruct();
    t.EndStruct();

    int64_t num_rows = 0;
    for (const RowGroupRecord& rg : row_groups) num_rows += rg.num_rows;
    t.I64(3, num_rows);
    t.BeginList(4, ThriftType::kStruct, static_cast<uint32_t>(row_groups.size()));
    for (size_t g = 0; g < row_groups.size(); ++g) {
      const RowGroupRecord& rg = row_groups[g];
      t.BeginStructElement();
      t.BeginList(1, ThriftType::kStruct, 2);
      for (int col = 0; col < 2; ++col) {
        const ChunkRecord& ch = rg.chunks[col];
        const bool text = col == 1;
        const int32_t encoding = text ? kEncodingDeltaLength : kEncodingPlain;
        t.BeginStructElement();
        t.I64(2, 0);
        t.BeginStruct(3);
        t.I32(1, text ? kTypeByteArray : kTypeInt32);
        t.BeginList(2, ThriftType::kI32, 1);
        t.ElementI32(encoding);
        t.BeginList(3, ThriftType::kBinary, 1);
        t.ElementBinary(text ? "query" : "id");
        t.I32(4, options.codec == Codec::kSnappy ? kCodecSnappy : kCodecZstd);
        t.I64(5, ch.num_values);
        t.I64(6, ch.total_uncompressed);
        t.I64(7, ch.total_compressed);
        t.I64(9, ch.data_page_offset);
        WriteStatistics(&t, 12, ch.min_value, ch.max_value, false);
        t.BeginList(13, ThriftType::kStruct, 1);
        t.BeginStructElement();
        t.I32(1, kPageDataV2);
        t.I32(2, encoding);
        t.I32(3, ch.num_pages);
        t.EndStruct();
        t.EndStruct();
        t.I64(4, ch.offset_index_offset);
        t.I32(5, static_cast<int32_t>(ch.offset_index.size()));
        t.I64(6, ch.column_index_offset);
        t.I32(7, static_cast<int32_t>(ch.column_index.size()));
        t.EndStruct();
      }
      t.I64(2, rg.chunks[0].total_uncompressed + rg.chunks[1].total_uncompressed);
      t.I64(3, rg.num_rows);
      t.I64(5, rg.file_offset);
      t.I64(6, rg.chunks[0].total_compressed + rg.chunks[1].total_compressed);
      t.I16(7, static_cast<int16_t>(g));
      t.EndStruct();
    }
    t.Binary(6, kCreatedBy);
    t.BeginList(7, ThriftType::kStruct, 2);
    for (int col = 0; col < 2; ++col) {
      t.BeginStructElement();
      t.BeginStruct(1);
      t.EndStruct();
      t.EndStruct();
    }
    t.EndStruct();

    PutInt32Le(static_cast<int32_t>(meta.size()), &meta);
    meta.append(kMagic, 4);
    return output.Append(meta);
  }

  Status Close() {
    if (closed) return Error("statement file writer closed twice");
    if (const Error* e = Broken()) return *e;
    if (rows_in_group > 0) {
      if (Status s = WriteRowGroup(); !s.ok()) return s;
    }
    closed = true;
    Status s = FinishFile();
    if (!s.ok() && !output.failed()) fatal_error = s.error();
    return s;
  }

  Status FinishFile() {
    if (Status s = WriteMagicOnce(); !s.ok()) return s;
    for (RowGroupRecord& rg : row_groups) {
      for (ChunkRecord& ch : rg.chunks) {
        ch.column_index_offset = static_cast<int64_t>(output.position());
        if (Status s = output.Append(ch.column_index); !s.ok()) return s;
      }
    }
    for (RowGroupRecord& rg : row_groups) {
      for (ChunkRecord& ch : rg.chunks) {
        ch.offset_index_offset = static_cast<int64_t>(output.position());
        if (Status s = output.Append(ch.offset_index); !s.ok()) return s;
      }
    }
    if (Status s = WriteFooter(); !s.ok()) return s;
    return output.Flush();
  }
};

Writer::Writer(File* out, WriterOptions options) : impl_(new Impl(out, std::move(options))) {}
Writer::~Writer() { delete impl_; }

Status Writer::Write(std::span<const ParquetRow> rows, size_t* accepted) { return impl_->Write(rows, accepted); }
Status Writer::Close() { return impl_->Close(); }
bool Writer::broken() const { return impl_->Broken() != nullptr; }

}  // namespace quillon::parquet
