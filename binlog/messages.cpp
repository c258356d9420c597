// The binlog reader's messages and event type names: the texts behind binlog/messages.h.
#include "binlog/messages.h"

#include <zlib.h>

#include <cinttypes>
#include <cstdio>

#include "binlog/reader.h"

namespace quillon::binlog::messages {

Error EndOfFile() { return Error("EOF"); }

Error NotABinlog(const std::string& name) {
  return Error(name + " is not a valid binlog file, head 4 bytes must fe'bin' ");
}

Error InvalidEventSize(uint32_t event_size) {
  char message[64];
  // The longest text, with 10 digits, is 41 characters, well within the buffer.
  std::snprintf(message, sizeof message, "invalid event size %" PRIu32 ", must >= 19", event_size);
  return Error(message);
}

Error EventCut(std::string_view cause, uint32_t event_size, size_t body_bytes) {
  char counts[96];
  // EventCut("EOF", 100, 40) gives "get event err EOF, need 100 but got 40".
  std::snprintf(counts, sizeof counts, ", need %" PRIu32 " but got %zu", event_size, body_bytes);
  return Error(std::string("get event err ").append(cause).append(counts));
}

Error HeaderReadFailed(std::string_view cause, size_t header_bytes) {
  char counts[96];
  // The header size 19 is fixed in the text: HeaderReadFailed("EOF", 7) gives "get event header
  // err EOF, need 19 but got 7".
  std::snprintf(counts, sizeof counts, ", need %d but got %zu", 19, header_bytes);
  return Error(std::string("get event header err ").append(cause).append(counts));
}

Error InvalidHeaderLength(unsigned header_length) {
  char message[64];
  std::snprintf(message, sizeof message, "invalid event header length %u, must 19", header_length);
  return Error(message);
}

Error BodyError(uint8_t type, uint64_t offset, std::string_view cause) {
  const std::string_view name = EventTypeName(type);
  char prefix[128];
  // %.*s with the view's size prints the name without needing a terminating zero. BodyError(14,
  // 4096, "x") gives "User var event (type 14) at offset 4096: x".
  std::snprintf(prefix, sizeof prefix, "%.*s event (type %u) at offset %" PRIu64 ": ", static_cast<int>(name.size()),
                name.data(), unsigned{type}, offset);
  return Error(std::string(prefix).append(cause));
}

std::string UnmappedTableId(uint64_t table_id) {
  char message[128];
  // The fixed text plus at most 20 digits stays under 128 characters.
  std::snprintf(message, sizeof message, "table id %" PRIu64 " names no Table Map event since the last statement end",
                table_id);
  return message;
}

std::string UnknownCompressionHeader(uint8_t header_byte) {
  char message[64];
  // Always two hex digits: 7 is printed as "0x07".
  std::snprintf(message, sizeof message, "unknown compression header byte 0x%02x", unsigned{header_byte});
  return message;
}

std::string CannotDecompress(int zlib_status) {
  return std::string("compressed data cannot be decompressed: ") +
         (zlib_status == Z_BUF_ERROR ? "longer than its stated length or cut short" : zError(zlib_status));
}

}  // namespace quillon::binlog::messages

namespace quillon::binlog {

std::string_view EventTypeName(uint8_t type) {
  // Types without a case give "unknown", which BodyError then prints as the type name.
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

}  // namespace quillon::binlog
