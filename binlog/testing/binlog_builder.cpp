// Builds binlog bytes the way a MariaDB 10.11 server lays them out, for tests.
#include "binlog/testing/binlog_builder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "base/testing/temp_dir.h"

namespace quillon::binlog::testing {
namespace {

// Post-header lengths of type codes 1 to 171 as MariaDB 10.11 writes them.
constexpr std::array<uint8_t, 171> kPostHeaderLengths = {
    56, 13, 0, 8, 0, 18, 0, 4, 4, 4, 4, 18, 0, 0, 228, 0, 4, 26, 8, 0, 0, 0, 8, 8, 8, 2, 0, 0, 0, 10,
    10, 10, 0, 0, 0, 0, 0, 0, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 19, 4, 0, 13, 8, 8, 8, 10, 10, 10};

// Appends the low `width` bytes of `value` in little-endian order and drops the higher bytes; for
// example, `Put(out, 0x0102, 2)` appends 0x02 then 0x01.
void Put(std::string& out, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void PutCrc(std::string& out, std::string_view covered) {
  // zlib's `crc32` is seeded with 0 and run over the whole covered range in one call, and the
  // result is then written as four little-endian bytes.
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(covered.data()), static_cast<uInt>(covered.size()));
  Put(out, crc, 4);
}

// Status variables as a 10.11 server writes them for a plain session: flags2 and sql_mode.
std::string QueryStatusVariables() {
  std::string vars;
  // Status code 0 is followed by a four-byte zero value.
  vars.push_back(0);
  Put(vars, 0, 4);
  // Status code 1 is followed by an eight-byte value, so the block is 1 + 4 + 1 + 8 = 14 bytes.
  vars.push_back(1);
  Put(vars, 1411383296, 8);
  return vars;
}

// Builds the 13-byte fixed part (4 + 4 + 1 + 2 + 2), then the status variables, the schema and its
// terminating NUL; callers append the statement text after it.
std::string QueryPrefix(std::string_view schema) {
  std::string vars = QueryStatusVariables();
  std::string body;
  Put(body, 5, 4);  // thread id
  Put(body, 0, 4);  // execution time
  body.push_back(static_cast<char>(schema.size()));
  Put(body, 0, 2);  // error code
  Put(body, vars.size(), 2);
  body += vars;
  body += schema;
  body.push_back('\0');
  return body;
}

}  // namespace

BinlogBuilder::BinlogBuilder() : BinlogBuilder(Options{}) {}

// The buffer starts with the four magic bytes, so the first appended event lands at offset 4.
BinlogBuilder::BinlogBuilder(Options options) : options_(std::move(options)) { data_ = "\xfe" "bin"; }

BuiltEvent BinlogBuilder::Append(uint8_t type, std::string_view body, const EventOptions& options,
                                 bool with_checksum) {
  BuiltEvent built;
  built.offset = data_.size();
  // The real length is the 19-byte header plus the body, plus 4 when a CRC follows; an Xid body of
  // 8 bytes with a checksum gives 31.
  const uint32_t true_size = static_cast<uint32_t>(19 + body.size() + (with_checksum ? 4 : 0));
  // `event_size` only overrides the size field written in the header; the next-position field and
  // the returned offset still follow the real length.
  built.size = options.event_size.value_or(true_size);
  Put(data_, options.timestamp, 4);
  data_.push_back(static_cast<char>(type));
  Put(data_, options.server_id, 4);
  Put(data_, built.size, 4);
  // The next-event position is `offset + true_size`, so an event at offset 4 with a real size of
  // 31 records 35.
  Put(data_, built.offset + true_size, 4);
  Put(data_, options.flags, 2);
  data_.append(body);
  if (with_checksum) {
    // A Format Description event's CRC is taken with the in-use flag cleared, so that closing the
    // file does not invalidate it.
    std::string covered = data_.substr(built.offset);
    // Byte 17 of the header is the low byte of the two-byte flags field (4 + 1 + 4 + 4 + 4 = 17).
    if (type == 15) covered[17] = static_cast<char>(covered[17] & ~1);
    PutCrc(data_, covered);
  }
  return built;
}

BuiltEvent BinlogBuilder::FormatDescription(const EventOptions& options) {
  std::string body;
  // The binlog version is written as 4, followed by the server version, which is padded or cut to
  // exactly 50 bytes.
  Put(body, 4, 2);
  std::string version = options_.server_version;
  version.resize(50, '\0');
  body += version;
  Put(body, options.timestamp, 4);
  body.push_back(static_cast<char>(options_.header_length));
  std::array<uint8_t, 171> lengths = kPostHeaderLengths;
  if (options_.short_table_ids) {
    // The array is indexed by type code minus one, so these types get a post-header length of 6
    // instead of the table's value.
    for (int type : {19, 23, 24, 25, 166, 167, 168}) lengths[type - 1] = 6;
  }
  // Only the first `post_header_types` entries are written, capped at the table's 171.
  body.append(reinterpret_cast<const char*>(lengths.data()), std::min(options_.post_header_types, lengths.size()));
  // On a checksum-aware server the algorithm byte and the event's own CRC32 close the event even
  // when the other events carry none.
  if (options_.checksum_aware_server) body.push_back(options_.checksum ? 1 : 0);
  // This event carries its own CRC whenever the server is checksum-aware, even if
  // `options_.checksum` is off.
  BuiltEvent built = Append(15, body, options, options_.checksum_aware_server);
  // Only events appended through `Raw` after this call follow the new checksum state.
  checksum_active_ = options_.checksum_aware_server && options_.checksum;
  return built;
}

BuiltEvent BinlogBuilder::Query(std::string_view schema, std::string_view text, const EventOptions& options) {
  std::string body = QueryPrefix(schema);
  body += text;
  return Raw(2, body, options);
}

BuiltEvent BinlogBuilder::CompressedQuery(std::string_view schema, std::string_view text,
                                          const EventOptions& options) {
  std::string body = QueryPrefix(schema);
  body += CompressBlock(text);
  return Raw(165, body, options);
}

BuiltEvent BinlogBuilder::TableMap(uint64_t table_id, std::string_view database, std::string_view table,
                                   const EventOptions& options) {
  std::string body;
  Put(body, table_id, options_.short_table_ids ? 4 : 6);
  Put(body, 1, 2);
  body.push_back(static_cast<char>(database.size()));
  body += database;
  body.push_back('\0');
  body.push_back(static_cast<char>(table.size()));
  body += table;
  body.push_back('\0');
  body.push_back(1);    // one column
  body.push_back(3);    // of type LONG
  body.push_back(0);    // no metadata
  body.push_back(0);    // not nullable
  return Raw(19, body, options);
}

BuiltEvent BinlogBuilder::Rows(uint8_t type, uint64_t table_id, uint16_t rows_flags, const EventOptions& options) {
  // Types 30–32 and 169–171 are version-2 rows events, and types 166–171 have compressed row
  // images.
  const bool version2 = (type >= 30 && type <= 32) || (type >= 169 && type <= 171);
  const bool compressed = type >= 166 && type <= 171;
  const bool update = type == 24 || type == 31 || type == 167 || type == 170;
  // Version-2 events always write a six-byte table id, whatever `short_table_ids` says.
  const bool short_ids = options_.short_table_ids && !version2;
  std::string body;
  Put(body, table_id, short_ids ? 4 : 6);
  Put(body, rows_flags, 2);
  // The extra-data length counts its own two bytes, so the value 2 means the block has no payload.
  if (version2) Put(body, 2, 2);  // an empty extra-data block
  body.push_back(1);                   // one column
  body.push_back(1);                   // present
  if (update) body.push_back(1);       // present in the after image
  std::string rows;
  for (int image = 0; image < (update ? 2 : 1); ++image) {
    // In the null bitmap, bit 0 clear marks the single column as not NULL; the value 42 follows as
    // a four-byte LONG.
    rows.push_back(static_cast<char>(0xfe));  // null bitmap: the column is not NULL
    Put(rows, 42, 4);
  }
  // Only the row images are compressed; the table id, flags and bitmaps stay plain.
  body += compressed ? CompressBlock(rows) : rows;
  return Raw(type, body, options);
}

BuiltEvent BinlogBuilder::AnnotateRows(std::string_view text, const EventOptions& options) {
  return Raw(160, text, options);
}

BuiltEvent BinlogBuilder::Xid(uint64_t xid, const EventOptions& options) {
  std::string body;
  Put(body, xid, 8);
  return Raw(16, body, options);
}

// The CRC is decided by `checksum_active_`, which only `FormatDescription` sets.
BuiltEvent BinlogBuilder::Raw(uint8_t type, std::string_view body, const EventOptions& options) {
  return Append(type, body, options, checksum_active_);
}

std::string BinlogBuilder::CompressBlock(std::string_view data) {
  // `compressBound` sizes the buffer for the worst case, and `compress` then updates `bound` to
  // the actual length, which is used to trim the string.
  uLongf bound = compressBound(static_cast<uLong>(data.size()));
  std::string stream(bound, '\0');
  if (compress(reinterpret_cast<Bytef*>(stream.data()), &bound, reinterpret_cast<const Bytef*>(data.data()),
               static_cast<uLong>(data.size())) != Z_OK) {
    std::abort();  // zlib fails only when out of memory
  }
  stream.resize(bound);
  // Picks the fewest bytes that hold the uncompressed length; for example, 300 bytes needs 2,
  // giving a header of 0x82 followed by 0x01 0x2c in big-endian order.
  size_t length_bytes = data.size() < (1u << 8) ? 1 : data.size() < (1u << 16) ? 2 : data.size() < (1u << 24) ? 3 : 4;
  std::string block(1, static_cast<char>(0x80 | length_bytes));
  for (size_t i = length_bytes; i-- > 0;) block.push_back(static_cast<char>((data.size() >> (8 * i)) & 0xff));
  return block + stream;
}

void BinlogBuilder::WriteTo(const std::string& path) const {
  quillon::testing::WriteStringToFile(path, data_);
}

}  // namespace quillon::binlog::testing
