// MariaDB binlog reader: one sequential pass that frames events and decodes the bodies the indexer uses.
//
// doc/binlog.md describes the bytes read here, what is checked and what is passed over.
#include "binlog/reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "base/file.h"
#include "binlog/byte_stream.h"
#include "binlog/event_cursor.h"
#include "binlog/messages.h"

namespace quillon::binlog {
namespace {

namespace msg = messages;

constexpr size_t kDefaultBufferSize = size_t{4} << 20;
constexpr size_t kMinBufferSize = size_t{64} << 10;
constexpr char kMagic[4] = {'\xfe', 'b', 'i', 'n'};

// The common header: timestamp 4, type code 1, server id 4, event size 4, next position 4, flags 2.
constexpr size_t kHeaderSize = 19;
// The CRC32 that ends every event after a Format Description event whose algorithm is CRC32.
constexpr size_t kChecksumSize = 4;
constexpr uint8_t kChecksumCrc32 = 1;

// Format Description body: binlog version 2, server version 50, creation time 4, header length 1,
// then one post-header length per type code from 1 on, and on a checksum-aware server the
// checksum algorithm byte and the event's own CRC32.
constexpr size_t kBinlogVersionSize = 2;
constexpr size_t kServerVersionSize = 50;
constexpr size_t kCreationTimeSize = 4;
constexpr size_t kFormatDescriptionTrailerSize = 1 + kChecksumSize;

// Query post-header (13 bytes since binlog version 4): thread id 4, execution time 4, default
// database length 1, error code 2, length of the status variables 2. Status variables, default
// database, a zero byte and the statement text follow.
constexpr size_t kQueryThreadIdSize = 4;
constexpr size_t kQueryExecutionTimeSize = 4;
constexpr size_t kQueryErrorCodeSize = 2;
constexpr size_t kQueryPostHeaderSize = 13;

// Table Map and rows post-header: table id 6 (4 where the post-header is 6 bytes), flags 2; rows
// events of version 2 add the 2-byte length of their extra data, which counts these 2 bytes.
constexpr size_t kShortPostHeaderSize = 6;
constexpr size_t kShortTableIdSize = 4;
constexpr size_t kTableIdSize = 6;
constexpr size_t kFlagsSize = 2;
constexpr size_t kRowsExtraDataLengthSize = 2;
constexpr uint16_t kRowsStatementEnd = 0x0001;

// Compressed block: header byte (bit 7 set, algorithm in bits 6-4 with 0 = zlib, count of length
// bytes in bits 2-0), the original length big-endian, then a zlib stream.
constexpr uint8_t kCompressedMark = 0x80;
constexpr uint8_t kZlibAlgorithm = 0;
// No statement or row image may exceed the server's 1 GiB packet limit; zlib cannot expand data by
// more than about 1032 times. Both bound what a corrupt length field can make us allocate.
constexpr uint64_t kMaxDecompressedSize = uint64_t{1} << 30;
constexpr uint64_t kMaxDeflateRatio = 1032;

EventHeader DecodeHeader(std::string_view bytes) {
  EventCursor cursor(bytes);
  EventHeader header;
  header.timestamp = cursor.ReadU32({});
  header.type = cursor.ReadU8({});
  header.server_id = cursor.ReadU32({});
  header.event_size = cursor.ReadU32({});
  header.log_pos = cursor.ReadU32({});
  header.flags = cursor.ReadU16({});
  return header;
}

// The leading decimal number of `text` from `*pos` on, advancing it; values of 256 and more are
// reported as 256.
unsigned ReadVersionNumber(std::string_view text, size_t* pos) {
  unsigned value = 0;
  while (*pos < text.size() && text[*pos] >= '0' && text[*pos] <= '9') {
    value = std::min(value * 10 + static_cast<unsigned>(text[*pos] - '0'), 256u);
    ++*pos;
  }
  return value;
}

// Whether a server of this version ends its FDE with a checksum algorithm byte and a CRC32:
// MariaDB from 5.3.0 on, MySQL from 5.6.1 on.
bool IsChecksumAware(std::string_view version) {
  unsigned parts[3] = {0, 0, 0};
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    const unsigned value = ReadVersionNumber(version, &pos);
    const bool dot = pos < version.size() && version[pos] == '.';
    if (value >= 256 || (i == 0 && !dot)) {
      parts[0] = parts[1] = parts[2] = 0;
      break;
    }
    parts[i] = value;
    if (dot) ++pos;
  }
  const bool mariadb = version.find("MariaDB") != std::string_view::npos ||
                       version.find("-maria-") != std::string_view::npos;
  const unsigned product = (parts[0] * 256 + parts[1]) * 256 + parts[2];
  const unsigned threshold = mariadb ? (5 * 256 + 3) * 256 + 0 : (5 * 256 + 6) * 256 + 1;
  return product >= threshold;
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

// The types whose bodies the reader decodes; the others are handed on undecoded.
bool IsDecodedType(uint8_t type) {
  return type == kQueryEvent || type == kQueryCompressedEvent || type == kTableMapEvent ||
         type == kAnnotateRowsEvent || IsRowsEvent(type);
}

// The table id and flags that open the post-header of Table Map and rows events.
struct TableIdAndFlags {
  uint64_t table_id = 0;
  uint16_t flags = 0;
  size_t size = 0;  // the post-header bytes the two take
};

// Reads them at the start of `cursor`: a 4-byte table id where the type's post-header is 6 bytes
// long, as very old servers write it, else a 6-byte one. Fails at once, naming `event`, when the
// post-header is too short to hold them; a body too short for them fails the cursor.
Status ReadTableIdAndFlags(const Event& event, size_t post_header_length, EventCursor& cursor,
                           TableIdAndFlags* opening) {
  const size_t table_id_size = post_header_length == kShortPostHeaderSize ? kShortTableIdSize : kTableIdSize;
  if (post_header_length < table_id_size + kFlagsSize) {
    return msg::BodyError(event.header.type, event.offset, msg::kShorterThanFixedPart);
  }
  opening->table_id = cursor.ReadUInt(table_id_size, msg::kShorterThanFixedPart);
  opening->flags = cursor.ReadU16(msg::kShorterThanFixedPart);
  opening->size = table_id_size + kFlagsSize;
  return {};
}

// Consumes the leading magic, or fails as a parse of the file would.
Status ReadMagic(ByteStream& in, const std::string& name) {
  Result<size_t> held = in.Ensure(sizeof kMagic);
  if (!held.ok()) return std::move(held).error();
  if (*held == 0) return msg::EndOfFile();
  if (*held < sizeof kMagic || std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) return msg::NotABinlog(name);
  in.Consume(sizeof kMagic);
  return {};
}

}  // namespace

struct Reader::Impl {
  explicit Impl(size_t buffer_size) : buffer_size(std::max(buffer_size, kHeaderSize)) {}

  Status Run(ByteStream& in, const std::string& name, const EventHandler& handler);
  // Each decoder fills `event`, whose header and offset are set, from the event's body: the bytes
  // after the common header, less the checksum.
  Status DecodeBody(std::string_view body, Event* event);
  Status DecodeFormatDescription(std::string_view body, Event* event);
  Status DecodeQuery(std::string_view body, Event* event);
  Status DecodeTableMap(std::string_view body, Event* event);
  Status DecodeRows(std::string_view body, Event* event);
  Status DecodeAnnotateRows(std::string_view body, Event* event);
  // Decompresses a compressed block into `scratch`; `text` views the result.
  Status Decompress(const Event& event, std::string_view block, std::string_view* text);
  void Reset();

  bool HasPostHeader(uint8_t type) const { return type - 1u < post_header_types; }
  size_t PostHeaderLength(uint8_t type) const { return HasPostHeader(type) ? post_header_lengths[type - 1u] : 0; }
  bool IsMapped(uint64_t table_id) const {
    return std::find(mapped_tables.rbegin(), mapped_tables.rend(), table_id) != mapped_tables.rend();
  }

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
  // Type codes 1 to post_header_types have a post-header length, of type code t at [t - 1].
  size_t post_header_types = 0;
  std::array<uint8_t, 255> post_header_lengths{};
};

void Reader::Impl::Reset() {
  mapped_tables.clear();
  seen_format_description = false;
  checksummed = false;
  post_header_types = 0;
  post_header_lengths.fill(0);
}

Status Reader::Impl::Run(ByteStream& in, const std::string& name, const EventHandler& handler) {
  Reset();
  if (Status magic = ReadMagic(in, name); !magic.ok()) return magic;

  for (;;) {
    Result<size_t> header_held = in.Ensure(kHeaderSize);
    if (!header_held.ok()) return msg::HeaderReadFailed(header_held.error().message(), in.available());
    // The end of the file, or a trailing header cut short, which is taken as the end.
    if (*header_held < kHeaderSize) return {};
    Event event;
    event.header = DecodeHeader(std::string_view(in.data(), kHeaderSize));
    event.offset = in.offset();
    const uint32_t event_size = event.header.event_size;
    if (event_size < kHeaderSize) return msg::InvalidEventSize(event_size);
    Result<size_t> event_held = in.Ensure(event_size);
    if (!event_held.ok()) {
      return msg::EventCut(event_held.error().message(), event_size, in.available() - kHeaderSize);
    }
    if (*event_held < event_size) return msg::EventCut("EOF", event_size, *event_held - kHeaderSize);
    Status decoded = DecodeBody(std::string_view(in.data() + kHeaderSize, event_size - kHeaderSize), &event);
    if (!decoded.ok()) return decoded;
    Status handled = handler(event);
    if (!handled.ok()) return handled;
    if (event.kind == BodyKind::kRows && (event.rows_flags & kRowsStatementEnd) != 0) {
      mapped_tables.clear();
    }
    in.Consume(event_size);
    in.GiveBack();
    GiveBackLargeScratch();
  }
}

Status Reader::Impl::DecodeBody(std::string_view body, Event* event) {
  const uint8_t type = event->header.type;
  if (type == kFormatDescriptionEvent) return DecodeFormatDescription(body, event);
  if (!seen_format_description) return msg::BodyError(type, event->offset, msg::kBeforeFormatDescription);
  if (checksummed) {
    if (body.size() < kChecksumSize) return msg::BodyError(type, event->offset, msg::kShorterThanChecksum);
    body.remove_suffix(kChecksumSize);
  }
  if (type == kStartEncryptionEvent) return msg::BodyError(type, event->offset, msg::kEncrypted);
  if (!HasPostHeader(type)) {
    // Passing a Query, Table Map, rows or Annotate Rows event on undecoded would lose its statement
    // without a word; any other type the Format Description event does not know is passed on.
    if (IsDecodedType(type)) return msg::BodyError(type, event->offset, msg::kNoPostHeaderLength);
    return {};
  }
  switch (type) {
    case kQueryEvent:
    case kQueryCompressedEvent:
      return DecodeQuery(body, event);
    case kTableMapEvent:
      return DecodeTableMap(body, event);
    case kAnnotateRowsEvent:
      return DecodeAnnotateRows(body, event);
    default:
      if (IsRowsEvent(type)) return DecodeRows(body, event);
      return {};
  }
}

Status Reader::Impl::DecodeFormatDescription(std::string_view body, Event* event) {
  EventCursor cursor(body);
  cursor.Skip(kBinlogVersionSize, msg::kShorterThanFixedPart);
  std::string_view version = cursor.Bytes(kServerVersionSize, msg::kShorterThanFixedPart);
  cursor.Skip(kCreationTimeSize, msg::kShorterThanFixedPart);
  const uint8_t header_length = cursor.ReadU8(msg::kShorterThanFixedPart);
  if (!cursor.ok()) return msg::BodyError(event->header.type, event->offset, cursor.error());
  if (header_length != kHeaderSize) return msg::InvalidHeaderLength(header_length);
  version = version.substr(0, std::min(version.find('\0'), version.size()));
  std::string_view lengths = cursor.Rest();
  checksummed = false;
  if (IsChecksumAware(version)) {
    if (lengths.size() < kFormatDescriptionTrailerSize) {
      return msg::BodyError(event->header.type, event->offset, msg::kNoRoomForChecksumAlgorithm);
    }
    lengths.remove_suffix(kFormatDescriptionTrailerSize);
    checksummed = static_cast<uint8_t>(body[body.size() - kFormatDescriptionTrailerSize]) == kChecksumCrc32;
  }
  post_header_types = std::min(lengths.size(), post_header_lengths.size());
  post_header_lengths.fill(0);
  std::memcpy(post_header_lengths.data(), lengths.data(), post_header_types);
  seen_format_description = true;
  event->kind = BodyKind::kFormatDescription;
  event->server_version = version;
  return {};
}

Status Reader::Impl::DecodeQuery(std::string_view body, Event* event) {
  const uint8_t type = event->header.type;
  const size_t post_header_length = PostHeaderLength(type);
  if (post_header_length < kQueryPostHeaderSize) return msg::BodyError(type, event->offset, msg::kQueryPostHeaderTooShort);
  EventCursor cursor(body);
  cursor.Skip(kQueryThreadIdSize + kQueryExecutionTimeSize, msg::kShorterThanFixedPart);
  const uint8_t database_length = cursor.ReadU8(msg::kShorterThanFixedPart);
  cursor.Skip(kQueryErrorCodeSize, msg::kShorterThanFixedPart);
  const uint16_t status_variables_length = cursor.ReadU16(msg::kShorterThanFixedPart);
  // What a later server adds to the post-header.
  cursor.Skip(post_header_length - kQueryPostHeaderSize, msg::kShorterThanFixedPart);
  cursor.Skip(status_variables_length, msg::kStatusVariablesPastEnd);
  const std::string_view database = cursor.Bytes(database_length, msg::kStatusVariablesPastEnd);
  if (cursor.ReadU8(msg::kStatusVariablesPastEnd) != 0) cursor.Fail(msg::kDatabaseNotZeroTerminated);
  if (!cursor.ok()) return msg::BodyError(type, event->offset, cursor.error());
  std::string_view text = cursor.Rest();
  if (type == kQueryCompressedEvent) {
    if (Status inflated = Decompress(*event, text, &text); !inflated.ok()) return inflated;
  }
  event->kind = BodyKind::kQuery;
  event->schema = database;
  event->query = text;
  return {};
}

Status Reader::Impl::DecodeTableMap(std::string_view body, Event* event) {
  const uint8_t type = event->header.type;
  const size_t post_header_length = PostHeaderLength(type);
  EventCursor cursor(body);
  TableIdAndFlags opening;
  if (Status read = ReadTableIdAndFlags(*event, post_header_length, cursor, &opening); !read.ok()) return read;
  cursor.Skip(post_header_length - opening.size, msg::kShorterThanFixedPart);  // what a later server adds
  std::string_view names[2];  // database, table
  for (std::string_view& name : names) {
    const uint8_t length = cursor.ReadU8(msg::kNamePastEnd);
    name = cursor.Bytes(length, msg::kNamePastEnd);
    const uint8_t terminator = cursor.ReadU8(msg::kNamePastEnd);
    if (cursor.ok() && terminator != 0) cursor.Fail(msg::kNameNotZeroTerminated);
  }
  const uint64_t columns = cursor.ReadPackedInt(msg::kColumnTypesPastEnd);
  cursor.Skip(columns, msg::kColumnTypesPastEnd);
  const uint64_t metadata_length = cursor.ReadPackedInt(msg::kColumnMetadataPastEnd);
  cursor.Skip(metadata_length, msg::kColumnMetadataPastEnd);
  cursor.Skip((columns + 7) / 8, msg::kColumnMetadataPastEnd);  // the null bitmap
  if (!cursor.ok()) return msg::BodyError(type, event->offset, cursor.error());
  event->kind = BodyKind::kTableMap;
  event->table_id = opening.table_id;
  event->database = names[0];
  event->table = names[1];
  if (!IsMapped(opening.table_id)) mapped_tables.push_back(opening.table_id);
  return {};
}

Status Reader::Impl::DecodeRows(std::string_view body, Event* event) {
  const uint8_t type = event->header.type;
  const size_t post_header_length = PostHeaderLength(type);
  EventCursor cursor(body);
  TableIdAndFlags opening;
  if (Status read = ReadTableIdAndFlags(*event, post_header_length, cursor, &opening); !read.ok()) return read;
  // Version 2 layouts carry a block of extra data whose length counts its own two bytes.
  const bool has_extra_data = post_header_length >= opening.size + kRowsExtraDataLengthSize;
  const uint16_t extra_data_length = has_extra_data ? cursor.ReadU16(msg::kShorterThanFixedPart) : 0;
  const size_t post_header_read = opening.size + (has_extra_data ? kRowsExtraDataLengthSize : 0);
  cursor.Skip(post_header_length - post_header_read, msg::kShorterThanFixedPart);  // what a later server adds
  if (cursor.ok() && has_extra_data) {
    if (extra_data_length < kRowsExtraDataLengthSize) cursor.Fail(msg::kExtraDataPastEnd);
    cursor.Skip(extra_data_length - kRowsExtraDataLengthSize, msg::kExtraDataPastEnd);
  }
  const uint64_t columns = cursor.ReadPackedInt(msg::kColumnCountMissing);
  const uint64_t bitmaps = (IsUpdateRowsEvent(type) ? 2 : 1) * ((columns + 7) / 8);
  cursor.Skip(bitmaps, msg::kColumnBitmapsPastEnd);
  if (!cursor.ok()) return msg::BodyError(type, event->offset, cursor.error());
  if (!IsMapped(opening.table_id)) return msg::BodyError(type, event->offset, msg::UnmappedTableId(opening.table_id));
  if (IsCompressedRowsEvent(type)) {
    // The row images are not handed on, but a block that cannot be decompressed is an error.
    std::string_view rows;
    if (Status inflated = Decompress(*event, cursor.Rest(), &rows); !inflated.ok()) return inflated;
  }
  event->kind = BodyKind::kRows;
  event->table_id = opening.table_id;
  event->rows_flags = opening.flags;
  return {};
}

Status Reader::Impl::DecodeAnnotateRows(std::string_view body, Event* event) {
  EventCursor cursor(body);
  cursor.Skip(PostHeaderLength(event->header.type), msg::kShorterThanFixedPart);
  if (!cursor.ok()) return msg::BodyError(event->header.type, event->offset, cursor.error());
  event->kind = BodyKind::kAnnotateRows;
  event->query = cursor.Rest();
  return {};
}

Status Reader::Impl::Decompress(const Event& event, std::string_view block, std::string_view* text) {
  const uint8_t type = event.header.type;
  if (block.empty()) return msg::BodyError(type, event.offset, msg::kCompressedDataMissing);
  EventCursor cursor(block);
  const uint8_t header_byte = cursor.ReadU8({});
  const size_t length_bytes = header_byte & 7u;
  const unsigned algorithm = (header_byte >> 4) & 7u;
  if ((header_byte & kCompressedMark) == 0 || algorithm != kZlibAlgorithm || length_bytes < 1 || length_bytes > 4) {
    return msg::BodyError(type, event.offset, msg::UnknownCompressionHeader(header_byte));
  }
  const uint64_t length = cursor.ReadBigEndian(length_bytes, msg::kCompressedDataCut);
  if (!cursor.ok()) return msg::BodyError(type, event.offset, cursor.error());
  const std::string_view stream = cursor.Rest();
  if (length > kMaxDecompressedSize || length > stream.size() * kMaxDeflateRatio + 64) {
    return msg::BodyError(type, event.offset, msg::kImpossibleOriginalLength);
  }
  if (scratch.size() < length || scratch.size() == 0) scratch.Reallocate(std::max<size_t>(length, 1), nullptr, 0);
  uLongf produced = static_cast<uLongf>(length);
  const int status = uncompress(reinterpret_cast<Bytef*>(scratch.data()), &produced,
                                reinterpret_cast<const Bytef*>(stream.data()), static_cast<uLong>(stream.size()));
  if (status != Z_OK) return msg::BodyError(type, event.offset, msg::CannotDecompress(status));
  if (produced != length) return msg::BodyError(type, event.offset, msg::kDecompressedTooShort);
  *text = std::string_view(scratch.data(), length);
  return {};
}

Reader::Reader() : Reader(kDefaultBufferSize) {}

Reader::Reader(size_t buffer_size) : impl_(std::make_unique<Impl>(buffer_size)) {}

Reader::~Reader() = default;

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
