// MariaDB binlog reader: one sequential pass that frames events and decodes the bodies the indexer uses.
#include "binlog/reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/file.h"

namespace quillon::binlog {
namespace {

constexpr size_t kDefaultBufferSize = size_t{4} << 20;
constexpr size_t kMinBufferSize = size_t{64} << 10;
constexpr size_t kHeaderSize = 19;
constexpr size_t kChecksumSize = 4;
constexpr char kMagic[4] = {'\xfe', 'b', 'i', 'n'};
// Format Description body: binlog version 2, server version 50, creation time 4, header length 1.
constexpr size_t kFormatDescriptionFixedSize = 57;
constexpr size_t kServerVersionSize = 50;
// The checksum algorithm byte and the event's own CRC32 that close a checksum-aware FDE.
constexpr size_t kFormatDescriptionTrailerSize = 5;
constexpr uint8_t kChecksumCrc32 = 1;
constexpr uint16_t kRowsStatementEnd = 0x0001;
// No statement or row image may exceed the server's 1 GiB packet limit; zlib cannot expand data by
// more than about 1032 times. Both bound what a corrupt length field can make us allocate.
constexpr uint64_t kMaxDecompressedSize = uint64_t{1} << 30;
constexpr uint64_t kMaxDeflateRatio = 1032;

uint16_t Load16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(u[0] | (u[1] << 8));
}

uint32_t Load32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(u[0]) | (static_cast<uint32_t>(u[1]) << 8) |
         (static_cast<uint32_t>(u[2]) << 16) | (static_cast<uint32_t>(u[3]) << 24);
}

uint64_t LoadN(const char* p, size_t n) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(u[i]) << (8 * i);
  return v;
}

EventHeader DecodeHeader(const char* p) {
  EventHeader h;
  h.timestamp = Load32(p);
  h.type = static_cast<uint8_t>(p[4]);
  h.server_id = Load32(p + 5);
  h.event_size = Load32(p + 9);
  h.log_pos = Load32(p + 13);
  h.flags = Load16(p + 17);
  return h;
}

// Whether a server of this version ends its FDE with a checksum algorithm byte and a CRC32:
// MariaDB from 5.3.0 on, MySQL from 5.6.1 on.
bool IsChecksumAware(std::string_view version) {
  unsigned parts[3] = {0, 0, 0};
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    unsigned value = 0;
    bool too_big = false;
    while (pos < version.size() && version[pos] >= '0' && version[pos] <= '9') {
      value = value * 10 + static_cast<unsigned>(version[pos] - '0');
      if (value >= 256) too_big = true, value = 256;
      ++pos;
    }
    bool dot = pos < version.size() && version[pos] == '.';
    if (too_big || (i == 0 && !dot)) {
      parts[0] = parts[1] = parts[2] = 0;
      break;
    }
    parts[i] = value;
    if (dot) ++pos;
  }
  bool mariadb = version.find("MariaDB") != std::string_view::npos ||
                 version.find("-maria-") != std::string_view::npos;
  unsigned product = (parts[0] * 256 + parts[1]) * 256 + parts[2];
  unsigned threshold = mariadb ? (5 * 256 + 3) * 256 + 0 : (5 * 256 + 6) * 256 + 1;
  return product >= threshold;
}

// Reads a packed (length-encoded) integer at `*pos`, advancing it; false when truncated or invalid.
bool ReadPackedInt(std::string_view body, size_t* pos, uint64_t* value) {
  if (*pos >= body.size()) return false;
  auto first = static_cast<unsigned char>(body[*pos]);
  size_t width;
  if (first < 0xfb) {
    *value = first;
    *pos += 1;
    return true;
  }
  if (first == 0xfc) {
    width = 2;
  } else if (first == 0xfd) {
    width = 3;
  } else if (first == 0xfe) {
    width = 8;
  } else {
    return false;
  }
  if (body.size() - *pos - 1 < width) return false;
  *value = LoadN(body.data() + *pos + 1, width);
  *pos += 1 + width;
  return true;
}

bool IsRowsEvent(uint8_t type) {
  return (type >= kWriteRowsEventV1 && type <= kDeleteRowsEventV1) ||
         (type >= kWriteRowsEventV2 && type <= kDeleteRowsEventV2) ||
         (type >= kWriteRowsCompressedEventV1 && type <= kDeleteRowsCompressedEvent);
}

bool IsCompressedRowsEvent(uint8_t type) {
  return type >= kWriteRowsCompressedEventV1 && type <= kDeleteRowsCompressedEvent;
}

bool IsUpdateRowsEvent(uint8_t type) {
  return type == kUpdateRowsEventV1 || type == kUpdateRowsEventV2 ||
         type == kUpdateRowsCompressedEventV1 || type == kUpdateRowsCompressedEvent;
}

// A byte array that, unlike a vector, leaves new bytes uninitialised: reads and decompression
// fill them. It keeps the counts that show what the reader holds and copies.
class ByteBuffer {
 public:
  char* data() { return data_.get(); }
  size_t size() const { return size_; }
  size_t peak_size() const { return peak_size_; }
  uint64_t bytes_moved() const { return bytes_moved_; }

  // Replaces the storage by `size` bytes that begin with the `keep` bytes at `from`, which may lie
  // in the old storage.
  void Reallocate(size_t size, const char* from, size_t keep) {
    std::unique_ptr<char[]> fresh(size > 0 ? new char[size] : nullptr);
    if (keep > 0) std::memcpy(fresh.get(), from, keep);
    bytes_moved_ += keep;
    data_ = std::move(fresh);
    size_ = size;
    peak_size_ = std::max(peak_size_, size);
  }
  // Moves `n` bytes at `from`, inside this buffer, to its start.
  void MoveToFront(const char* from, size_t n) {
    std::memmove(data_.get(), from, n);
    bytes_moved_ += n;
  }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t peak_size_ = 0;
  uint64_t bytes_moved_ = 0;
};

// The unread part of a binlog: a window over a file read through a reusable buffer, or over
// memory. Events that lie whole in the window are decoded in place.
class ByteStream {
 public:
  explicit ByteStream(std::string_view data) : data_(data.data()), size_(data.size()) {}
  // `standard_size` is the buffer's size between events; an event larger than it grows the
  // buffer, and GiveBack returns to it after the event.
  ByteStream(File* file, ByteBuffer* buffer, size_t standard_size)
      : file_(file), buffer_(buffer), standard_size_(standard_size), data_(buffer->data()) {
    struct stat info;
    regular_file_ = ::fstat(file->fd(), &info) == 0 && S_ISREG(info.st_mode);
  }

  // Makes `n` bytes available at data() and returns how many bytes from data() on the input
  // holds: `n` or more, or fewer when it ends first. A read error keeps the bytes read before it
  // available. A regular file that cannot hold `n` more bytes is not read: an event size
  // beyond the end of the file costs no memory.
  Result<size_t> Ensure(size_t n) {
    if (available() >= n || file_ == nullptr || at_eof_) return available();
    const size_t tail = available();
    bool tail_at_front = pos_ == 0;
    if (n > buffer_->size() && regular_file_) {
      // The size is asked anew each time, for a file that grows while it is read.
      struct stat info;
      if (::fstat(file_->fd(), &info) == 0) {
        const uint64_t file_size = static_cast<uint64_t>(info.st_size);
        const uint64_t held = file_size > offset_ ? file_size - offset_ : 0;
        if (held < n) return static_cast<size_t>(std::max<uint64_t>(held, tail));
        // The file holds the whole event: the buffer grows to it at once, taking only its start.
        buffer_->Reallocate(n, data_ + pos_, tail);
        tail_at_front = true;
      }
    }
    // Only the start of an event that spans a refill is moved; it is then completed in place.
    if (!tail_at_front && tail > 0) buffer_->MoveToFront(data_ + pos_, tail);
    data_ = buffer_->data();
    pos_ = 0;
    size_ = tail;
    while (size_ < n && !at_eof_) {
      // Where the size of the input is not known, growing step by step, as the bytes arrive,
      // keeps a corrupt event size from claiming more memory than the input holds.
      if (size_ == buffer_->size()) {
        buffer_->Reallocate(std::min(n, buffer_->size() * 2), buffer_->data(), size_);
        data_ = buffer_->data();
      }
      const size_t room = buffer_->size() - size_;
      Result<size_t> got = file_->ReadFull(buffer_->data() + size_, room);
      if (!got.ok()) return std::move(got).error();
      if (*got < room) at_eof_ = true;
      size_ += *got;
    }
    return available();
  }

  // After an event that grew the buffer: back to the standard size, so that one large event
  // does not hold its memory for the rest of the run.
  void GiveBack() {
    if (file_ == nullptr || buffer_->size() <= standard_size_ || available() > standard_size_) return;
    buffer_->Reallocate(standard_size_, data(), available());
    data_ = buffer_->data();
    size_ = available();
    pos_ = 0;
  }

  const char* data() const { return data_ + pos_; }
  size_t available() const { return size_ - pos_; }
  void Consume(size_t n) {
    pos_ += n;
    offset_ += n;
  }
  uint64_t offset() const { return offset_; }

 private:
  File* file_ = nullptr;
  ByteBuffer* buffer_ = nullptr;
  size_t standard_size_ = 0;
  bool regular_file_ = false;
  const char* data_;
  size_t size_ = 0;
  size_t pos_ = 0;
  uint64_t offset_ = 0;
  bool at_eof_ = false;
};

}  // namespace

std::string_view EventTypeName(uint8_t type) {
  switch (type) {
    case 1: return "Start v3";
    case kQueryEvent: return "Query";
    case 3: return "Stop";
    case kRotateEvent: return "Rotate";
    case 5: return "Intvar";
    case 13: return "Rand";
    case 14: return "User var";
    case kFormatDescriptionEvent: return "Format Description";
    case kXidEvent: return "Xid";
    case 17: return "Begin Load Query";
    case 18: return "Execute Load Query";
    case kTableMapEvent: return "Table Map";
    case kWriteRowsEventV1: return "Write Rows v1";
    case kUpdateRowsEventV1: return "Update Rows v1";
    case kDeleteRowsEventV1: return "Delete Rows v1";
    case 26: return "Incident";
    case kWriteRowsEventV2: return "Write Rows v2";
    case kUpdateRowsEventV2: return "Update Rows v2";
    case kDeleteRowsEventV2: return "Delete Rows v2";
    case 38: return "XA Prepare";
    case kAnnotateRowsEvent: return "Annotate Rows";
    case kBinlogCheckpointEvent: return "Binlog Checkpoint";
    case kGtidEvent: return "GTID";
    case kGtidListEvent: return "GTID List";
    case kStartEncryptionEvent: return "Start Encryption";
    case kQueryCompressedEvent: return "Compressed Query";
    case kWriteRowsCompressedEventV1: return "Compressed Write Rows v1";
    case kUpdateRowsCompressedEventV1: return "Compressed Update Rows v1";
    case kDeleteRowsCompressedEventV1: return "Compressed Delete Rows v1";
    case kWriteRowsCompressedEvent: return "Compressed Write Rows";
    case kUpdateRowsCompressedEvent: return "Compressed Update Rows";
    case kDeleteRowsCompressedEvent: return "Compressed Delete Rows";
    default: return "unknown";
  }
}

struct Reader::Impl {
  explicit Impl(size_t buffer_size) : buffer_size(std::max(buffer_size, kHeaderSize)) {}

  Status Run(ByteStream& in, const std::string& name, const EventHandler& handler);
  Status DecodeBody(const Event& frame, std::string_view body, Event* event);
  Status DecodeFormatDescription(std::string_view body, Event* event);
  Status DecodeQuery(const Event& frame, std::string_view body, Event* event);
  Status DecodeTableMap(const Event& frame, std::string_view body, Event* event);
  Status DecodeRows(const Event& frame, std::string_view body, Event* event);
  Status Decompress(const Event& frame, std::string_view block, std::string_view* out);
  Error BodyError(const Event& frame, std::string_view what) const;
  void Reset();

  size_t PostHeaderLength(uint8_t type) const {
    return type - 1u < post_header_count ? post_header[type - 1u] : 0;
  }
  bool HasPostHeader(uint8_t type) const { return type - 1u < post_header_count; }

  // After an event that made it larger than the read buffer's size: back to nothing.
  void GiveBackLargeScratch() {
    if (scratch.size() > buffer_size) scratch.Reallocate(0, nullptr, 0);
  }

  size_t buffer_size;
  ByteBuffer buffer;
  // Output of the last decompression, reused from event to event.
  ByteBuffer scratch;
  // Table ids of the Table Map events since the last statement end.
  std::vector<uint64_t> mapped_tables;

  // What the last Format Description event said about the events after it.
  bool seen_format_description = false;
  bool checksummed = false;
  size_t post_header_count = 0;
  std::array<uint8_t, 255> post_header{};
};

void Reader::Impl::Reset() {
  mapped_tables.clear();
  seen_format_description = false;
  checksummed = false;
  post_header_count = 0;
  post_header.fill(0);
}

Error Reader::Impl::BodyError(const Event& frame, std::string_view what) const {
  char prefix[128];
  std::snprintf(prefix, sizeof prefix, "%.*s event (type %u) at offset %" PRIu64 ": ",
                static_cast<int>(EventTypeName(frame.header.type).size()),
                EventTypeName(frame.header.type).data(), frame.header.type, frame.offset);
  return Error(std::string(prefix).append(what));
}

namespace {

// Consumes the leading magic, or fails as a parse of the file would.
Status ReadMagic(ByteStream& in, const std::string& name) {
  Result<size_t> held = in.Ensure(sizeof kMagic);
  if (!held.ok()) return std::move(held).error();
  if (*held == 0) return Error("EOF");
  if (*held < sizeof kMagic || std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) {
    return Error(name + " is not a valid binlog file, head 4 bytes must fe'bin' ");
  }
  in.Consume(sizeof kMagic);
  return {};
}

}  // namespace

Status Reader::Impl::Run(ByteStream& in, const std::string& name, const EventHandler& handler) {
  Reset();
  if (Status magic = ReadMagic(in, name); !magic.ok()) return magic;

  char number[160];
  for (;;) {
    Result<size_t> header_held = in.Ensure(kHeaderSize);
    if (!header_held.ok()) {
      std::snprintf(number, sizeof number, ", need %zu but got %zu", kHeaderSize, in.available());
      return Error("get event header err " + header_held.error().message() + number);
    }
    // The end of the file, or a trailing header cut short, which is taken as the end.
    if (*header_held < kHeaderSize) return {};
    Event event;
    event.header = DecodeHeader(in.data());
    event.offset = in.offset();
    const uint32_t size = event.header.event_size;
    if (size < kHeaderSize) {
      std::snprintf(number, sizeof number, "invalid event size %" PRIu32 ", must >= 19", size);
      return Error(number);
    }
    Result<size_t> event_held = in.Ensure(size);
    if (!event_held.ok() || *event_held < size) {
      const size_t held = event_held.ok() ? *event_held : in.available();
      std::snprintf(number, sizeof number, ", need %" PRIu32 " but got %zu", size, held - kHeaderSize);
      std::string cause = event_held.ok() ? "EOF" : event_held.error().message();
      return Error("get event err " + cause + number);
    }
    std::string_view body(in.data() + kHeaderSize, size - kHeaderSize);
    Status decoded = DecodeBody(event, body, &event);
    if (!decoded.ok()) return decoded;
    Status handled = handler(event);
    if (!handled.ok()) return handled;
    if (event.kind == BodyKind::kRows && (event.rows_flags & kRowsStatementEnd) != 0) {
      mapped_tables.clear();
    }
    in.Consume(size);
    in.GiveBack();
    GiveBackLargeScratch();
  }
}

Status Reader::Impl::DecodeBody(const Event& frame, std::string_view body, Event* event) {
  const uint8_t type = frame.header.type;
  if (type == kFormatDescriptionEvent) return DecodeFormatDescription(body, event);
  if (!seen_format_description) {
    return BodyError(frame, "comes before any Format Description event");
  }
  if (checksummed) {
    if (body.size() < kChecksumSize) return BodyError(frame, "body is shorter than its checksum");
    body.remove_suffix(kChecksumSize);
  }
  if (type == kStartEncryptionEvent) {
    return BodyError(frame, "the binlog is encrypted; the events after this one cannot be read "
                            "without the encryption key");
  }
  const bool decoded = type == kQueryEvent || type == kQueryCompressedEvent || type == kTableMapEvent ||
                       type == kAnnotateRowsEvent || IsRowsEvent(type);
  if (!HasPostHeader(type)) {
    // Passing a Query, Table Map, rows or Annotate Rows event on undecoded would lose its statement
    // without a word; any other type the Format Description event does not know is passed on.
    if (decoded) return BodyError(frame, "the Format Description event gives no post-header length for this type");
    return {};
  }
  switch (type) {
    case kQueryEvent:
    case kQueryCompressedEvent:
      return DecodeQuery(frame, body, event);
    case kTableMapEvent:
      return DecodeTableMap(frame, body, event);
    case kAnnotateRowsEvent: {
      size_t fixed = PostHeaderLength(type);
      if (body.size() < fixed) return BodyError(frame, "body is shorter than its fixed part");
      event->kind = BodyKind::kAnnotateRows;
      event->query = body.substr(fixed);
      return {};
    }
    default:
      if (IsRowsEvent(type)) return DecodeRows(frame, body, event);
      return {};
  }
}

Status Reader::Impl::DecodeFormatDescription(std::string_view body, Event* event) {
  const Event& frame = *event;
  if (body.size() < kFormatDescriptionFixedSize) {
    return BodyError(frame, "body is shorter than its fixed part");
  }
  const auto header_length = static_cast<unsigned char>(body[kFormatDescriptionFixedSize - 1]);
  if (header_length != kHeaderSize) {
    char message[64];
    std::snprintf(message, sizeof message, "invalid event header length %u, must 19", header_length);
    return Error(message);
  }
  std::string_view version = body.substr(2, kServerVersionSize);
  version = version.substr(0, std::min(version.find('\0'), version.size()));
  size_t table_end = body.size();
  checksummed = false;
  if (IsChecksumAware(version)) {
    if (body.size() < kFormatDescriptionFixedSize + kFormatDescriptionTrailerSize) {
      return BodyError(frame, "body is too short for its checksum algorithm and checksum");
    }
    table_end -= kFormatDescriptionTrailerSize;
    checksummed = static_cast<uint8_t>(body[table_end]) == kChecksumCrc32;
  }
  post_header_count = std::min(table_end - kFormatDescriptionFixedSize, post_header.size());
  post_header.fill(0);
  std::memcpy(post_header.data(), body.data() + kFormatDescriptionFixedSize, post_header_count);
  seen_format_description = true;
  event->kind = BodyKind::kFormatDescription;
  event->server_version = version;
  return {};
}

Status Reader::Impl::DecodeQuery(const Event& frame, std::string_view body, Event* event) {
  // Thread id 4, execution time 4, database length 1, error code 2, status variables length 2.
  constexpr size_t kQueryFields = 13;
  const size_t fixed = PostHeaderLength(frame.header.type);
  if (fixed < kQueryFields) return BodyError(frame, "post-header is shorter than 13 bytes");
  if (body.size() < fixed) return BodyError(frame, "body is shorter than its fixed part");
  const size_t schema_length = static_cast<unsigned char>(body[8]);
  const size_t status_length = Load16(body.data() + 11);
  const size_t schema_start = fixed + status_length;
  if (body.size() - fixed < status_length + schema_length + 1) {
    return BodyError(frame, "status variables and default database run past the end of the body");
  }
  if (body[schema_start + schema_length] != '\0') {
    return BodyError(frame, "default database is not followed by a zero byte");
  }
  event->schema = body.substr(schema_start, schema_length);
  std::string_view text = body.substr(schema_start + schema_length + 1);
  if (frame.header.type == kQueryCompressedEvent) {
    Status inflated = Decompress(frame, text, &text);
    if (!inflated.ok()) return inflated;
  }
  event->kind = BodyKind::kQuery;
  event->query = text;
  return {};
}

Status Reader::Impl::DecodeTableMap(const Event& frame, std::string_view body, Event* event) {
  const size_t fixed = PostHeaderLength(frame.header.type);
  const size_t id_width = fixed == 6 ? 4 : 6;
  if (fixed < id_width + 2 || body.size() < fixed) {
    return BodyError(frame, "body is shorter than its fixed part");
  }
  const uint64_t table_id = LoadN(body.data(), id_width);
  size_t pos = fixed;
  std::string_view names[2];
  for (std::string_view& name : names) {
    if (pos >= body.size()) return BodyError(frame, "database or table name runs past the end of the body");
    size_t length = static_cast<unsigned char>(body[pos]);
    if (body.size() - pos - 1 < length + 1) {
      return BodyError(frame, "database or table name runs past the end of the body");
    }
    if (body[pos + 1 + length] != '\0') return BodyError(frame, "name is not followed by a zero byte");
    name = body.substr(pos + 1, length);
    pos += length + 2;
  }
  uint64_t columns = 0;
  uint64_t metadata_length = 0;
  if (!ReadPackedInt(body, &pos, &columns) || body.size() - pos < columns) {
    return BodyError(frame, "column types run past the end of the body");
  }
  pos += columns;
  if (!ReadPackedInt(body, &pos, &metadata_length) || body.size() - pos < metadata_length ||
      body.size() - pos - metadata_length < (columns + 7) / 8) {
    return BodyError(frame, "column metadata runs past the end of the body");
  }
  event->kind = BodyKind::kTableMap;
  event->table_id = table_id;
  event->database = names[0];
  event->table = names[1];
  if (std::find(mapped_tables.rbegin(), mapped_tables.rend(), table_id) == mapped_tables.rend()) {
    mapped_tables.push_back(table_id);
  }
  return {};
}

Status Reader::Impl::DecodeRows(const Event& frame, std::string_view body, Event* event) {
  const uint8_t type = frame.header.type;
  const size_t fixed = PostHeaderLength(type);
  const size_t id_width = fixed == 6 ? 4 : 6;
  if (fixed < id_width + 2 || body.size() < fixed) {
    return BodyError(frame, "body is shorter than its fixed part");
  }
  const uint64_t table_id = LoadN(body.data(), id_width);
  const uint16_t flags = Load16(body.data() + id_width);
  size_t pos = fixed;
  // Version 2 layouts carry a block of extra data whose length counts its own two bytes.
  if (fixed >= id_width + 4) {
    const size_t extra = Load16(body.data() + id_width + 2);
    if (extra < 2 || body.size() - pos < extra - 2) {
      return BodyError(frame, "extra data runs past the end of the body");
    }
    pos += extra - 2;
  }
  uint64_t columns = 0;
  if (!ReadPackedInt(body, &pos, &columns)) return BodyError(frame, "column count is missing");
  const uint64_t bitmaps = (IsUpdateRowsEvent(type) ? 2 : 1) * ((columns + 7) / 8);
  if (body.size() - pos < bitmaps) return BodyError(frame, "column bitmaps run past the end of the body");
  pos += bitmaps;
  if (std::find(mapped_tables.rbegin(), mapped_tables.rend(), table_id) == mapped_tables.rend()) {
    char message[128];
    std::snprintf(message, sizeof message,
                  "table id %" PRIu64 " names no Table Map event since the last statement end", table_id);
    return BodyError(frame, message);
  }
  if (IsCompressedRowsEvent(type)) {
    std::string_view rows;
    Status inflated = Decompress(frame, body.substr(pos), &rows);
    if (!inflated.ok()) return inflated;
  }
  event->kind = BodyKind::kRows;
  event->table_id = table_id;
  event->rows_flags = flags;
  return {};
}

Status Reader::Impl::Decompress(const Event& frame, std::string_view block, std::string_view* out) {
  if (block.empty()) return BodyError(frame, "compressed data is missing");
  const auto head = static_cast<unsigned char>(block[0]);
  const size_t length_bytes = head & 7u;
  if ((head & 0x80u) == 0 || ((head >> 4) & 7u) != 0 || length_bytes < 1 || length_bytes > 4) {
    char message[80];
    std::snprintf(message, sizeof message, "unknown compression header byte 0x%02x", head);
    return BodyError(frame, message);
  }
  if (block.size() < 1 + length_bytes) return BodyError(frame, "compressed data is cut short");
  uint64_t length = 0;
  for (size_t i = 0; i < length_bytes; ++i) length = (length << 8) | static_cast<unsigned char>(block[1 + i]);
  const std::string_view stream = block.substr(1 + length_bytes);
  if (length > kMaxDecompressedSize || length > stream.size() * kMaxDeflateRatio + 64) {
    return BodyError(frame, "compressed data claims an impossible original length");
  }
  if (scratch.size() < length || scratch.size() == 0) scratch.Reallocate(std::max<size_t>(length, 1), nullptr, 0);
  uLongf produced = static_cast<uLongf>(length);
  int rc = uncompress(reinterpret_cast<Bytef*>(scratch.data()), &produced,
                      reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size()));
  if (rc != Z_OK) {
    return BodyError(frame, std::string("compressed data cannot be decompressed: ") +
                                (rc == Z_BUF_ERROR ? "longer than its stated length or cut short" : zError(rc)));
  }
  if (produced != length) {
    return BodyError(frame, "compressed data is shorter than its stated length");
  }
  *out = std::string_view(scratch.data(), length);
  return {};
}

Reader::Reader() : Reader(kDefaultBufferSize) {}

Reader::Reader(size_t buffer_size) : impl_(new Impl(buffer_size)) {}

Reader::~Reader() { delete impl_; }

Status Reader::Parse(const std::string& path, const EventHandler& handler) {
  Result<File> file = File::Open(path, O_RDONLY);
  if (!file.ok()) return std::move(file).error();
  ::posix_fadvise(file->fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
  // A small file needs no more buffer than its size; one that grows while it is read is still
  // read whole, in more refills.
  struct stat info;
  size_t standard_size = impl_->buffer_size;
  if (::fstat(file->fd(), &info) == 0 && S_ISREG(info.st_mode)) {
    standard_size = std::min(standard_size, std::max<size_t>(static_cast<size_t>(info.st_size) + 1, kMinBufferSize));
  }
  if (impl_->buffer.size() < standard_size) impl_->buffer.Reallocate(standard_size, nullptr, 0);
  // A buffer kept from a larger file's parse is not given back to this file's smaller size.
  ByteStream in(&*file, &impl_->buffer, std::max(standard_size, impl_->buffer.size()));
  Status parsed = impl_->Run(in, path, handler);
  // A parse that ended inside a large event keeps no more than a parse that ended well.
  if (impl_->buffer.size() > std::max(standard_size, impl_->buffer_size)) {
    impl_->buffer.Reallocate(standard_size, nullptr, 0);
  }
  impl_->GiveBackLargeScratch();
  return parsed;
}

Status CheckStart(const std::string& path) {
  Result<File> file = File::Open(path, O_RDONLY);
  if (!file.ok()) return std::move(file).error();
  ByteBuffer buffer;
  buffer.Reallocate(sizeof kMagic, nullptr, 0);
  ByteStream in(&*file, &buffer, sizeof kMagic);
  return ReadMagic(in, path);
}

Status Reader::ParseBuffer(std::string_view data, const std::string& name, const EventHandler& handler) {
  ByteStream in(data);
  Status parsed = impl_->Run(in, name, handler);
  impl_->GiveBackLargeScratch();
  return parsed;
}

Reader::BufferUse Reader::buffer_use() const {
  BufferUse use;
  use.read_buffer = impl_->buffer.size();
  use.read_buffer_peak = impl_->buffer.peak_size();
  use.scratch = impl_->scratch.size();
  use.scratch_peak = impl_->scratch.peak_size();
  use.bytes_moved = impl_->buffer.bytes_moved();
  return use;
}

}  // namespace quillon::binlog
