// The statement-file writer: pages, row groups, page index and footer of a two-column Parquet file.
//
// The file it writes (offsets count from the file's first byte; doc/statement-file.md has the
// grammar):
//
//   "PAR1"
//   row group 0      chunk id     PageHeader page body, PageHeader page body, ...
//                    chunk query  PageHeader page body, ...
//   row group 1 ...  (a row group reaches the file only when the next row arrives, or at close)
//   ColumnIndex      one per chunk: group 0 id, group 0 query, group 1 id, ...
//   OffsetIndex      one per chunk, in the same order
//   FileMetaData     schema, row groups with their chunks' metadata and index offsets
//   footer length    4 bytes little-endian: the size of FileMetaData
//   "PAR1"
//
// Page bodies are compressed as one unit, each page's CRC covers its body, and every header,
// index and the footer is a bare Thrift compact struct. Until a row group is written its pages
// wait in the column's page buffer (memory, or a temporary file per column); the indexes and
// the row groups' metadata wait in memory for the footer.
#include "parquet/writer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <snappy-sinksource.h>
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
#include "parquet/format.h"
#include "parquet/thrift.h"

namespace quillon::parquet {
namespace {

constexpr char kMagic[] = "PAR1";
constexpr size_t kOutputBufferSize = 32 * 1024;
constexpr size_t kCopyChunkSize = 1 << 20;
constexpr int64_t kMaxPageSize = INT32_MAX;
constexpr char kCreatedBy[] = "quillon version 0.1.0";
constexpr char kRowGroupLimitText[] = "the limit of 32767 row groups has been reached";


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
  size_t capacity() const { return capacity_; }
  // Gives the memory back; the next Prepare allocates what it is asked for.
  void Release() {
    data_.reset();
    capacity_ = size_ = 0;
  }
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
  size_t capacity() const { return buffer_.capacity(); }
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

// Encoded bytes with long values left out of `bytes` and spliced back in when they are
// written, so that a page header whose statistics hold whole texts does not copy them.
struct SplicedBytes {
  struct Splice {
    size_t offset;  // in `bytes`, where `value` goes
    std::string_view value;
  };
  std::string bytes;
  std::vector<Splice> splices;

  size_t size() const {
    size_t n = bytes.size();
    for (const Splice& s : splices) n += s.value.size();
    return n;
  }
  // Calls `f` with each piece of the whole, in order.
  template <class F>
  Status ForEachPiece(F f) const {
    size_t at = 0;
    for (const Splice& s : splices) {
      if (Status st = f(std::string_view(bytes).substr(at, s.offset - at)); !st.ok()) return st;
      if (Status st = f(s.value); !st.ok()) return st;
      at = s.offset;
    }
    return f(std::string_view(bytes).substr(at));
  }
  void Clear() {
    bytes.clear();
    splices.clear();
  }
};

// Several pieces read as one input, for Snappy to compress without joining them first.
class PiecesSource : public snappy::Source {
 public:
  explicit PiecesSource(std::span<const std::string_view> pieces) : pieces_(pieces) {
    for (std::string_view p : pieces) left_ += p.size();
    SkipEmpty();
  }
  size_t Available() const override { return left_; }
  const char* Peek(size_t* len) override {
    if (index_ == pieces_.size()) {
      *len = 0;
      return nullptr;
    }
    *len = pieces_[index_].size() - offset_;
    return pieces_[index_].data() + offset_;
  }
  void Skip(size_t n) override {
    left_ -= n;
    while (n > 0) {
      const size_t step = std::min(n, pieces_[index_].size() - offset_);
      offset_ += step;
      n -= step;
      SkipEmpty();
    }
  }

 private:
  void SkipEmpty() {
    while (index_ < pieces_.size() && offset_ == pieces_[index_].size()) {
      ++index_;
      offset_ = 0;
    }
  }

  std::span<const std::string_view> pieces_;
  size_t index_ = 0;
  size_t offset_ = 0;
  size_t left_ = 0;
};

// The finished pages of one column in the current row group: in memory, or in a temporary
// file created at the first page.
class PageBuffer {
 public:
  uint64_t size() const { return size_; }
  bool is_open() const { return file_.is_open(); }

  // Bytes of finished pages held in memory.
  uint64_t memory_bytes() const { return file_.is_open() ? 0 : size_; }

  // Creates the temporary file "tmp_buffers.<random>" in `dir`, never over an existing one.
  // An `unlisted` file is removed from the directory at once: only its descriptor keeps it,
  // so it is gone however the process ends.
  Status OpenTemp(const std::string& dir, std::mt19937* rng, bool unlisted = false) {
    for (;;) {
      std::string path = JoinPath(dir, "tmp_buffers." + std::to_string((*rng)()));
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) {
        File file(fd, std::move(path));
        if (unlisted && ::unlink(file.path().c_str()) < 0) return SystemError("remove " + file.path(), errno);
        file_ = std::move(file);
        unlisted_ = unlisted;
        return {};
      }
      if (errno == EINTR || errno == EEXIST) continue;  // a clash draws another number
      return SystemError("create " + path, errno);
    }
  }

  // Moves the pages held in memory to a new unlisted temporary file in `dir`, where later
  // pages of the row group go too. When this fails the pages stay in memory.
  Status SpillToTemp(const std::string& dir, std::mt19937* rng) {
    if (Status s = OpenTemp(dir, rng, /*unlisted=*/true); !s.ok()) return s;
    for (const std::string& page : memory_) {
      if (Status s = file_.WriteAll(page.data(), page.size()); !s.ok()) {
        file_ = File();
        unlisted_ = false;
        return s;
      }
    }
    memory_ = {};
    return {};
  }

  Status Append(const SplicedBytes& header, std::string_view body) {
    const size_t header_size = header.size();
    if (!file_.is_open()) {
      std::string& page = memory_.emplace_back();
      page.reserve(header_size + body.size());
      (void)header.ForEachPiece([&](std::string_view piece) -> Status {
        page.append(piece);
        return {};
      });
      page.append(body);
      size_ += page.size();
      return {};
    }
    if (file_dirty_) {
      // A failed append may have left part of a page behind: continue after the last whole one.
      if (Status s = file_.Seek(size_); !s.ok()) return s;
      file_dirty_ = false;
    }
    Status s = header.ForEachPiece([&](std::string_view piece) { return file_.WriteAll(piece.data(), piece.size()); });
    if (s.ok()) s = file_.WriteAll(body.data(), body.size());
    if (!s.ok()) {
      file_dirty_ = true;
      return s;
    }
    size_ += header_size + body.size();
    return {};
  }

  // Copies the pages to `out`, from a file through `scratch` in pieces of `chunk_size` bytes.
  Status CopyTo(OutputBuffer* out, std::string* scratch, size_t chunk_size) {
    if (!file_.is_open()) {
      for (const std::string& page : memory_) {
        if (Status s = out->Append(page); !s.ok()) return s;
      }
      return {};
    }
    if (scratch->size() < chunk_size) scratch->resize(chunk_size);
    for (uint64_t done = 0; done < size_;) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk_size, size_ - done));
      Result<size_t> got = file_.ReadAt(scratch->data(), want, done);
      if (!got.ok()) return std::move(got).error();
      if (*got != want) return Error("read " + file_.path() + ": unexpected end of file");
      if (Status s = out->Append(scratch->data(), want); !s.ok()) return s;
      done += want;
    }
    return {};
  }

  // Forgets the pages; a temporary file is removed (unless it is unlisted) and then closed.
  Status Release() {
    memory_ = {};
    size_ = 0;
    file_dirty_ = false;
    if (!file_.is_open()) return {};
    Status s;
    if (!unlisted_ && ::unlink(file_.path().c_str()) < 0) s = SystemError("remove " + file_.path(), errno);
    Status c = file_.Close();
    file_ = File();
    unlisted_ = false;
    return s.ok() ? c : s;
  }

 private:
  // In memory each page is kept at its own size, so that the pages of a long text cost no
  // slack, and all are given back once the row group has been written.
  std::vector<std::string> memory_;
  File file_;
  bool unlisted_ = false;  // the file was removed from its directory when it was made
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
  bool max_is_min = false;  // max_value is empty and equal to min_value
  std::string column_index, offset_index;
  int64_t column_index_offset = 0, offset_index_offset = 0;
};

struct RowGroupRecord {
  std::array<ChunkRecord, 2> chunks;
  int64_t num_rows = 0;
  int64_t file_offset = 0;
};

// Statistics with whole bounds. With `spliced` (the buffer `t` writes into) the bounds are
// spliced in rather than copied.
void WriteStatistics(ThriftWriter* thrift, int16_t statistics_field, std::string_view min, std::string_view max, bool deprecated_too,
                     SplicedBytes* spliced = nullptr) {
  const auto binary = [&](int16_t id, std::string_view v) {
    if (!spliced) return thrift->Binary(id, v);
    thrift->BinaryLength(id, v.size());
    spliced->splices.push_back({spliced->bytes.size(), v});
  };
  thrift->BeginStruct(statistics_field);
  if (deprecated_too) {
    binary(field::Statistics::max, max);
    binary(field::Statistics::min, min);
  }
  binary(field::Statistics::max_value, max);
  binary(field::Statistics::min_value, min);
  thrift->EndStruct();
}

}  // namespace

// One column of the current row group: the values of its current page, its finished pages
// and what its chunk statistics and indexes need.
struct Column {
  explicit Column(bool text) : is_text(text) {}

  const bool is_text;
  int32_t encoding() const { return is_text ? Encoding::DELTA_LENGTH_BYTE_ARRAY : Encoding::PLAIN; }
  int32_t physical_type() const { return is_text ? Type::BYTE_ARRAY : Type::INT32; }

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
  // A long text is often both the smallest and the largest of its chunk (alone in its row
  // group, say): it is then kept once, in chunk_min, with chunk_max left empty.
  std::string chunk_min, chunk_max;
  bool chunk_max_is_min = false;
  int32_t chunk_min_id = 0, chunk_max_id = 0;

  std::string_view ChunkMax() const { return chunk_max_is_min ? chunk_min : chunk_max; }

  // Widens the chunk's text bounds by a finished page's.
  void AddTextBounds(std::string_view low, std::string_view high) {
    if (chunk_values == 0) {
      chunk_min.assign(low);
      chunk_max_is_min = high == low;
      if (chunk_max_is_min) {
        chunk_max = std::string();
      } else {
        chunk_max.assign(high);
      }
      return;
    }
    const bool lower = low < std::string_view(chunk_min);
    if (high > ChunkMax()) {
      chunk_max.assign(high);
      chunk_max_is_min = false;
    }
    if (lower) {
      if (chunk_max_is_min) {
        chunk_max = std::move(chunk_min);
        chunk_max_is_min = false;
      }
      chunk_min.assign(low);
    }
  }

  std::string_view PageMin() const { return std::string_view(values).substr(min_offset, min_length); }
  std::string_view PageMax() const { return std::string_view(values).substr(max_offset, max_length); }

  // Whether `size` more text bytes fit in the room taken for the page. A text that does not
  // fit always takes the page past its threshold, so it ends the page.
  bool HasRoomFor(size_t size) const { return values.size() + size <= std::max(values.capacity(), reserve); }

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
    if (page_values == 0 || text < PageMin()) {
      min_offset = offset;
      min_length = text.size();
    }
    if (page_values == 0 || text > PageMax()) {
      max_offset = offset;
      max_length = text.size();
    }
    collected += text.size() + 4;
    ++page_values;
  }

  size_t text_bytes() const { return values.size() - gap; }

  // Makes room for `size` bytes of encoded lengths before the texts, keeping the room for
  // the page's texts as it was taken (growing in place would double it).
  void GrowGap(size_t size) {
    if (size <= gap) return;
    const size_t grown = std::max(size * 2, gap * 2);
    std::string moved;
    moved.reserve(grown + std::max(values.capacity(), reserve) - gap);
    moved.append(grown, '\0');
    moved.append(std::string_view(values).substr(gap));
    values.swap(moved);
    reserve += grown - gap;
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

  // Scratch buffers reused by every page. One that grew past a normal page's need for a
  // long text is given back after that page.
  std::string encoded_lengths, copy_scratch;
  SplicedBytes header;
  RawBuffer compressed;
  size_t buffered_high_water = 0;

  size_t BufferedBytes() const {
    size_t n = output.capacity() + encoded_lengths.capacity() + copy_scratch.capacity() + header.bytes.capacity() +
               compressed.capacity();
    for (const Column* c : {&id, &query}) {
      n += c->values.capacity() + c->lengths.capacity() * sizeof(uint32_t) + c->buffer.memory_bytes();
    }
    return n;
  }
  void NoteBuffered() { buffered_high_water = std::max(buffered_high_water, BufferedBytes()); }

  // The compression scratch a page of the column's usual size needs.
  size_t UsualCompressedCapacity() const {
    const size_t page = std::max(query.reserve, id.reserve);
    return options.codec == Codec::kSnappy ? snappy::MaxCompressedLength(page) : ZSTD_compressBound(page);
  }
  void GiveBackGrownScratch() {
    if (compressed.capacity() > UsualCompressedCapacity()) compressed.Release();
    constexpr size_t kUsualHeader = 4096;
    if (header.bytes.capacity() > kUsualHeader) header.bytes = std::string();
  }

  const Error* Broken() const {
    if (limit_error) return &*limit_error;
    if (fatal_error) return &*fatal_error;
    if (output.failed()) return &output.error();
    return nullptr;
  }

  // Whether a page of `page_size` bytes would take the column's pages held in memory past
  // their limit, so that they must move to a file first.
  bool NeedsSpill(const Column& column, size_t page_size) const {
    const size_t limit = options.page_buffer_memory_limit;
    return limit > 0 && !column.buffer.is_open() && column.buffer.memory_bytes() + page_size > limit;
  }

  // Pieces in which a page buffer's file is copied into the statement file: no larger than a
  // page, so that a small-page writer keeps a small scratch.
  size_t CopyChunkSize() const { return std::clamp<size_t>(options.page_buffer_size, 4096, kCopyChunkSize); }

  // Compresses the pieces, read in order as one input, into `compressed` as one page body.
  Status Compress(std::span<const std::string_view> pieces, size_t total) {
    if (options.codec == Codec::kSnappy) {
      char* out = compressed.Prepare(snappy::MaxCompressedLength(total));
      if (pieces.size() == 1) {
        size_t n = 0;
        snappy::RawCompress(pieces[0].data(), pieces[0].size(), out, &n);
        compressed.set_size(n);
        return {};
      }
      PiecesSource source(pieces);
      snappy::UncheckedByteArraySink sink(out);
      compressed.set_size(snappy::Compress(&source, &sink));
      return {};
    }
    if (!zstd) {
      zstd = ZSTD_createCCtx();
      if (!zstd) return Error("zstd: cannot create a compression context");
      ZSTD_CCtx_setParameter(zstd, ZSTD_c_compressionLevel, options.zstd_level);
      ZSTD_CCtx_setParameter(zstd, ZSTD_c_checksumFlag, 0);
    }
    const size_t bound = ZSTD_compressBound(total);
    char* out = compressed.Prepare(bound);
    if (pieces.size() == 1) {
      const size_t n = ZSTD_compress2(zstd, out, bound, pieces[0].data(), pieces[0].size());
      if (ZSTD_isError(n)) return Error(std::string("zstd: ") + ZSTD_getErrorName(n));
      compressed.set_size(n);
      return {};
    }
    // One frame streamed over the pieces; the pledged size gives it the one-shot's parameters.
    ZSTD_CCtx_reset(zstd, ZSTD_reset_session_only);
    ZSTD_CCtx_setPledgedSrcSize(zstd, total);
    ZSTD_outBuffer output_buffer{out, bound, 0};
    for (size_t i = 0; i < pieces.size(); ++i) {
      const bool last = i + 1 == pieces.size();
      ZSTD_inBuffer input{pieces[i].data(), pieces[i].size(), 0};
      for (;;) {
        const size_t left = ZSTD_compressStream2(zstd, &output_buffer, &input, last ? ZSTD_e_end : ZSTD_e_continue);
        if (ZSTD_isError(left)) return Error(std::string("zstd: ") + ZSTD_getErrorName(left));
        if (last ? left == 0 : input.pos == input.size) break;
        if (output_buffer.pos == output_buffer.size) return Error("zstd: compressed page larger than its bound");
      }
    }
    compressed.set_size(output_buffer.pos);
    return {};
  }

  // Turns the column's collected values into one data page in its page buffer. A `last_text`
  // (text column only) ends the page as its last value: it is compressed from the caller's
  // bytes, never copied into the page. The column is unchanged when this fails.
  Status CutPage(Column& column, std::optional<std::string_view> last_text = std::nullopt) {
    const int32_t page_values = column.page_values + (last_text ? 1 : 0);
    if (page_values == 0) return {};
    if (options.page_buffers_in_files && !column.buffer.is_open()) {
      if (options.temp_dir_error) return *options.temp_dir_error;
      if (Status s = column.buffer.OpenTemp(options.temp_dir, &rng); !s.ok()) return s;
    }
    std::string_view values = column.values;
    if (column.is_text) {
      encoded_lengths.clear();
      if (last_text) {
        AppendDeltaBinaryPackedWith(column.lengths, static_cast<uint32_t>(last_text->size()), &encoded_lengths);
      } else {
        AppendDeltaBinaryPacked(column.lengths, &encoded_lengths);
      }
      column.GrowGap(encoded_lengths.size());
      const size_t start = column.gap - encoded_lengths.size();
      std::memcpy(column.values.data() + start, encoded_lengths.data(), encoded_lengths.size());
      values = std::string_view(column.values).substr(start);
    }
    const std::string_view pieces[] = {values, last_text.value_or(std::string_view())};
    const size_t encoded_size = values.size() + pieces[1].size();
    if (static_cast<uint64_t>(encoded_size) > static_cast<uint64_t>(kMaxPageSize)) {
      return Error(PageSizeError(static_cast<int64_t>(encoded_size)));
    }
    if (Status s = Compress(std::span(pieces, last_text ? 2 : 1), encoded_size); !s.ok()) return s;
    const uint32_t crc = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0),
                                                     reinterpret_cast<const Bytef*>(compressed.data()),
                                                     static_cast<uInt>(compressed.size())));
    if (compressed.size() > static_cast<size_t>(kMaxPageSize)) {
      return Error(PageSizeError(static_cast<int64_t>(compressed.size())));
    }

    std::string min_bytes, max_bytes;  // the page bounds in their PLAIN form
    std::string_view page_min, page_max;
    if (column.is_text) {
      if (column.page_values > 0) {
        page_min = column.PageMin();
        page_max = column.PageMax();
      }
      if (last_text) {
        if (column.page_values == 0 || *last_text < page_min) page_min = *last_text;
        if (column.page_values == 0 || *last_text > page_max) page_max = *last_text;
      }
    } else {
      min_bytes = Int32Bytes(column.min_id);
      max_bytes = Int32Bytes(column.max_id);
      page_min = min_bytes;
      page_max = max_bytes;
    }

    header.Clear();
    {
      using field::DataPageHeaderV2;
      using field::PageHeader;
      ThriftWriter page_header(&header.bytes);
      page_header.I32(PageHeader::type, PageType::DATA_PAGE_V2);
      page_header.I32(PageHeader::uncompressed_page_size, static_cast<int32_t>(encoded_size));
      page_header.I32(PageHeader::compressed_page_size, static_cast<int32_t>(compressed.size()));
      page_header.I32(PageHeader::crc, static_cast<int32_t>(crc));
      page_header.BeginStruct(PageHeader::data_page_header_v2);
      page_header.I32(DataPageHeaderV2::num_values, page_values);
      page_header.I32(DataPageHeaderV2::num_nulls, 0);
      page_header.I32(DataPageHeaderV2::num_rows, page_values);
      page_header.I32(DataPageHeaderV2::encoding, column.encoding());
      page_header.I32(DataPageHeaderV2::definition_levels_byte_length, 0);
      page_header.I32(DataPageHeaderV2::repetition_levels_byte_length, 0);
      page_header.Bool(DataPageHeaderV2::is_compressed, true);
      if (options.page_statistics) {
        WriteStatistics(&page_header, DataPageHeaderV2::statistics, page_min, page_max, true,
                        column.is_text ? &header : nullptr);
      }
      page_header.EndStruct();
      page_header.EndStruct();
    }

    const size_t header_size = header.size();
    if (NeedsSpill(column, header_size + compressed.size())) {
      if (options.temp_dir_error) return *options.temp_dir_error;
      if (Status s = column.buffer.SpillToTemp(options.temp_dir, &rng); !s.ok()) return s;
    }
    const uint64_t offset = column.buffer.size();
    if (Status s = column.buffer.Append(header, compressed); !s.ok()) return s;
    NoteBuffered();

    // The page is in its buffer: from here on nothing can fail. A last text is not yet
    // counted in rows_in_group, so the page's first row is found the same way either way.
    column.pages.push_back(PageInfo{offset, static_cast<int32_t>(header_size + compressed.size()),
                               rows_in_group - column.page_values});
    std::string index_min, index_max;
    if (column.is_text) {
      index_min.assign(TextIndexMin(page_min));
      TextIndexMax(page_max, &index_max);
    } else {
      index_min = std::move(min_bytes);
      index_max = std::move(max_bytes);
    }
    if (column.index_mins.empty()) {
      column.min_order.Add(0);
      column.max_order.Add(0);
    } else if (column.is_text) {
      column.min_order.Add(Sign(std::string_view(index_min).compare(column.index_mins.back())));
      column.max_order.Add(Sign(std::string_view(index_max).compare(column.index_maxs.back())));
    } else {
      column.min_order.Add(CompareIds(column.min_id, ReadInt32Le(column.index_mins.back())));
      column.max_order.Add(CompareIds(column.max_id, ReadInt32Le(column.index_maxs.back())));
    }
    column.index_mins.push_back(std::move(index_min));
    column.index_maxs.push_back(std::move(index_max));

    if (column.is_text) {
      column.AddTextBounds(page_min, page_max);
    } else {
      if (column.chunk_values == 0 || column.min_id < column.chunk_min_id) column.chunk_min_id = column.min_id;
      if (column.chunk_values == 0 || column.max_id > column.chunk_max_id) column.chunk_max_id = column.max_id;
    }
    column.chunk_values += page_values;
    column.total_uncompressed += static_cast<int64_t>(header_size + encoded_size);
    column.total_compressed += static_cast<int64_t>(header_size + compressed.size());
    column.ResetPage();
    header.Clear();  // its splices point into the page's texts
    GiveBackGrownScratch();
    return {};
  }

  // Copies the column's pages into the file and describes them for the footer.
  Status CopyChunk(Column& column, ChunkRecord* record) {
    record->data_page_offset = static_cast<int64_t>(output.position());
    if (Status s = column.buffer.CopyTo(&output, &copy_scratch, CopyChunkSize()); !s.ok()) return s;
    record->num_values = column.chunk_values;
    record->total_uncompressed = column.total_uncompressed;
    record->total_compressed = column.total_compressed;
    record->num_pages = static_cast<int32_t>(column.pages.size());
    if (column.is_text) {
      // Moved, so that the column keeps no room sized by a long text.
      record->min_value = std::move(column.chunk_min);
      record->max_value = std::move(column.chunk_max);
      record->max_is_min = column.chunk_max_is_min;
      column.chunk_min = std::string();
      column.chunk_max = std::string();
      column.chunk_max_is_min = false;
    } else {
      record->min_value = Int32Bytes(column.chunk_min_id);
      record->max_value = Int32Bytes(column.chunk_max_id);
    }

    const uint32_t page_count = static_cast<uint32_t>(column.pages.size());
    {
      using field::ColumnIndex;
      ThriftWriter column_index(&record->column_index);
      column_index.BeginList(ColumnIndex::null_pages, ThriftType::kBoolTrue, page_count);
      for (uint32_t i = 0; i < page_count; ++i) column_index.ElementBool(false);
      column_index.BeginList(ColumnIndex::min_values, ThriftType::kBinary, page_count);
      for (const std::string& bound : column.index_mins) column_index.ElementBinary(bound);
      column_index.BeginList(ColumnIndex::max_values, ThriftType::kBinary, page_count);
      for (const std::string& bound : column.index_maxs) column_index.ElementBinary(bound);
      column_index.I32(ColumnIndex::boundary_order, static_cast<int32_t>(CombineOrders(column.min_order, column.max_order)));
      column_index.BeginList(ColumnIndex::null_counts, ThriftType::kI64, page_count);
      for (uint32_t i = 0; i < page_count; ++i) column_index.ElementI64(0);
      column_index.EndStruct();
    }
    {
      using field::PageLocation;
      ThriftWriter offset_index(&record->offset_index);
      offset_index.BeginList(field::OffsetIndex::page_locations, ThriftType::kStruct, page_count);
      for (const PageInfo& page : column.pages) {
        offset_index.BeginStructElement();
        offset_index.I64(PageLocation::offset, record->data_page_offset + static_cast<int64_t>(page.offset));
        offset_index.I32(PageLocation::compressed_page_size, page.size);
        offset_index.I64(PageLocation::first_row_index, page.first_row);
        offset_index.EndStruct();
      }
      offset_index.EndStruct();
    }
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
    RowGroupRecord record;
    record.num_rows = rows_in_group;
    record.file_offset = static_cast<int64_t>(output.position());
    if (Status s = CopyChunk(id, &record.chunks[0]); !s.ok()) return s;
    if (Status s = CopyChunk(query, &record.chunks[1]); !s.ok()) return s;
    NoteBuffered();
    row_groups.push_back(std::move(record));
    rows_in_group = 0;
    // With pages in memory a file, and so the copy scratch, is the exception for long texts.
    if (!options.page_buffers_in_files) copy_scratch = std::string();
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
    if (!query.HasRoomFor(row.Query.size())) {
      // A text longer than the room left for the page ends the page.
      if (Status s = CutPage(query, row.Query); !s.ok()) return s;
    } else {
      query.AddText(row.Query);
    }
    id.AddId(row.Id);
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

  // The schema: the root group and its two required leaves.
  static void WriteSchema(ThriftWriter* footer) {
    using field::SchemaElement;
    footer->BeginList(field::FileMetaData::schema, ThriftType::kStruct, 3);
    footer->BeginStructElement();
    footer->Binary(SchemaElement::name, "ParquetRow");
    footer->I32(SchemaElement::num_children, 2);
    footer->EndStruct();

    footer->BeginStructElement();
    footer->I32(SchemaElement::type, Type::INT32);
    footer->I32(SchemaElement::repetition_type, FieldRepetitionType::REQUIRED);
    footer->Binary(SchemaElement::name, "id");
    footer->I32(SchemaElement::converted_type, ConvertedType::INT_32);
    footer->BeginStruct(SchemaElement::logicalType);
    footer->BeginStruct(field::LogicalType::INTEGER);
    footer->I8(field::IntType::bitWidth, 32);
    footer->Bool(field::IntType::isSigned, true);
    footer->EndStruct();
    footer->EndStruct();
    footer->EndStruct();

    footer->BeginStructElement();
    footer->I32(SchemaElement::type, Type::BYTE_ARRAY);
    footer->I32(SchemaElement::repetition_type, FieldRepetitionType::REQUIRED);
    footer->Binary(SchemaElement::name, "query");
    footer->I32(SchemaElement::converted_type, ConvertedType::UTF8);
    footer->BeginStruct(SchemaElement::logicalType);
    footer->BeginStruct(field::LogicalType::STRING);
    footer->EndStruct();
    footer->EndStruct();
    footer->EndStruct();
  }

  // `spliced` is the buffer `footer` writes into; the text bounds are spliced in, not copied.
  void WriteColumnChunk(ThriftWriter* footer, const Column& column, const ChunkRecord& chunk,
                        SplicedBytes* spliced) const {
    using field::ColumnMetaData;
    footer->BeginStructElement();
    footer->I64(field::ColumnChunk::file_offset, 0);
    footer->BeginStruct(field::ColumnChunk::meta_data);
    footer->I32(ColumnMetaData::type, column.physical_type());
    footer->BeginList(ColumnMetaData::encodings, ThriftType::kI32, 1);
    footer->ElementI32(column.encoding());
    footer->BeginList(ColumnMetaData::path_in_schema, ThriftType::kBinary, 1);
    footer->ElementBinary(column.is_text ? "query" : "id");
    footer->I32(ColumnMetaData::codec,
                options.codec == Codec::kSnappy ? CompressionCodec::SNAPPY : CompressionCodec::ZSTD);
    footer->I64(ColumnMetaData::num_values, chunk.num_values);
    footer->I64(ColumnMetaData::total_uncompressed_size, chunk.total_uncompressed);
    footer->I64(ColumnMetaData::total_compressed_size, chunk.total_compressed);
    footer->I64(ColumnMetaData::data_page_offset, chunk.data_page_offset);
    WriteStatistics(footer, ColumnMetaData::statistics, chunk.min_value,
                    chunk.max_is_min ? chunk.min_value : chunk.max_value, false, column.is_text ? spliced : nullptr);
    footer->BeginList(ColumnMetaData::encoding_stats, ThriftType::kStruct, 1);
    footer->BeginStructElement();
    footer->I32(field::PageEncodingStats::page_type, PageType::DATA_PAGE_V2);
    footer->I32(field::PageEncodingStats::encoding, column.encoding());
    footer->I32(field::PageEncodingStats::count, chunk.num_pages);
    footer->EndStruct();
    footer->EndStruct();
    footer->I64(field::ColumnChunk::offset_index_offset, chunk.offset_index_offset);
    footer->I32(field::ColumnChunk::offset_index_length, static_cast<int32_t>(chunk.offset_index.size()));
    footer->I64(field::ColumnChunk::column_index_offset, chunk.column_index_offset);
    footer->I32(field::ColumnChunk::column_index_length, static_cast<int32_t>(chunk.column_index.size()));
    footer->EndStruct();
  }

  void WriteRowGroupMetaData(ThriftWriter* footer, const RowGroupRecord& group, int16_t ordinal,
                             SplicedBytes* spliced) const {
    using field::RowGroup;
    const ChunkRecord& id_chunk = group.chunks[0];
    const ChunkRecord& query_chunk = group.chunks[1];
    footer->BeginStructElement();
    footer->BeginList(RowGroup::columns, ThriftType::kStruct, 2);
    WriteColumnChunk(footer, id, id_chunk, spliced);
    WriteColumnChunk(footer, query, query_chunk, spliced);
    footer->I64(RowGroup::total_byte_size, id_chunk.total_uncompressed + query_chunk.total_uncompressed);
    footer->I64(RowGroup::num_rows, group.num_rows);
    footer->I64(RowGroup::file_offset, group.file_offset);
    footer->I64(RowGroup::total_compressed_size, id_chunk.total_compressed + query_chunk.total_compressed);
    footer->I16(RowGroup::ordinal, ordinal);
    footer->EndStruct();
  }

  // FileMetaData, its length and the closing magic.
  Status WriteFooter() {
    using field::FileMetaData;
    // The chunk statistics hold whole texts, which may be long: they go to the file from
    // where the row-group records keep them.
    SplicedBytes spliced;
    ThriftWriter footer(&spliced.bytes);
    footer.I32(FileMetaData::version, 2);
    WriteSchema(&footer);
    int64_t num_rows = 0;
    for (const RowGroupRecord& group : row_groups) num_rows += group.num_rows;
    footer.I64(FileMetaData::num_rows, num_rows);
    footer.BeginList(FileMetaData::row_groups, ThriftType::kStruct, static_cast<uint32_t>(row_groups.size()));
    for (size_t ordinal = 0; ordinal < row_groups.size(); ++ordinal) {
      WriteRowGroupMetaData(&footer, row_groups[ordinal], static_cast<int16_t>(ordinal), &spliced);
    }
    footer.Binary(FileMetaData::created_by, kCreatedBy);
    footer.BeginList(FileMetaData::column_orders, ThriftType::kStruct, 2);
    for (int column = 0; column < 2; ++column) {
      footer.BeginStructElement();
      footer.BeginStruct(field::ColumnOrder::TYPE_ORDER);  // TypeDefinedOrder has no fields
      footer.EndStruct();
      footer.EndStruct();
    }
    footer.EndStruct();

    PutInt32Le(static_cast<int32_t>(spliced.size()), &spliced.bytes);
    spliced.bytes.append(kMagic, 4);
    return spliced.ForEachPiece([&](std::string_view piece) { return output.Append(piece); });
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
    for (RowGroupRecord& group : row_groups) {
      for (ChunkRecord& chunk : group.chunks) {
        chunk.column_index_offset = static_cast<int64_t>(output.position());
        if (Status s = output.Append(chunk.column_index); !s.ok()) return s;
      }
    }
    for (RowGroupRecord& group : row_groups) {
      for (ChunkRecord& chunk : group.chunks) {
        chunk.offset_index_offset = static_cast<int64_t>(output.position());
        if (Status s = output.Append(chunk.offset_index); !s.ok()) return s;
      }
    }
    if (Status s = WriteFooter(); !s.ok()) return s;
    return output.Flush();
  }
};

Writer::Writer(File* out, WriterOptions options) : impl_(std::make_unique<Impl>(out, std::move(options))) {}
Writer::~Writer() = default;

Status Writer::Write(std::span<const ParquetRow> rows, size_t* accepted) { return impl_->Write(rows, accepted); }
Status Writer::Close() { return impl_->Close(); }
bool Writer::broken() const { return impl_->Broken() != nullptr; }
size_t Writer::buffered_bytes() const { return impl_->BufferedBytes(); }
size_t Writer::buffered_bytes_high_water() const { return impl_->buffered_high_water; }

}  // namespace quillon::parquet
