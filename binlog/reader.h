// MariaDB binlog reader: decodes a binlog file event by event and hands each to a handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quillon::binlog {

enum EventType : uint8_t {
  kQueryEvent = 2,
  kRotateEvent = 4,
  kFormatDescriptionEvent = 15,
  kXidEvent = 16,
  kTableMapEvent = 19,
  kWriteRowsEventV1 = 23,
  kUpdateRowsEventV1 = 24,
  kDeleteRowsEventV1 = 25,
  kWriteRowsEventV2 = 30,
  kUpdateRowsEventV2 = 31,
  kDeleteRowsEventV2 = 32,
  kAnnotateRowsEvent = 160,
  kBinlogCheckpointEvent = 161,
  kGtidEvent = 162,
  kGtidListEvent = 163,
  kStartEncryptionEvent = 164,
  kQueryCompressedEvent = 165,
  kWriteRowsCompressedEventV1 = 166,
  kUpdateRowsCompressedEventV1 = 167,
  kDeleteRowsCompressedEventV1 = 168,
  kWriteRowsCompressedEvent = 169,
  kUpdateRowsCompressedEvent = 170,
  kDeleteRowsCompressedEvent = 171,
};

// The 19-byte common header, little-endian on disk.
struct EventHeader {
  uint32_t timestamp = 0;
  uint8_t type = 0;
  uint32_t server_id = 0;
  uint32_t event_size = 0;  // header, body and checksum
  uint32_t log_pos = 0;
  uint16_t flags = 0;
};

// What the body of an event was decoded as.
enum class BodyKind { kOther, kFormatDescription, kQuery, kTableMap, kRows, kAnnotateRows };

// One decoded event. Every view points into the reader's buffers and is valid only
// during the handler call that receives the event.
struct Event {
  EventHeader header;
  uint64_t offset = 0;  // file offset of the event's header
  BodyKind kind = BodyKind::kOther;
  // kQuery (type 2, and type 165 with its text decompressed): default database and text.
  // kAnnotateRows: `query` is the whole body.
  std::string_view schema;
  std::string_view query;
  // kTableMap: the mapped table. kRows: `table_id` and `rows_flags` of the rows event (types
  // 23-25, 30-32 and 166-171; `database` and `table` stay empty). A compressed rows event's
  // row data is decompressed to check it, not handed on.
  uint64_t table_id = 0;
  std::string_view database;
  std::string_view table;
  uint16_t rows_flags = 0;
  // kFormatDescription: the server version text.
  std::string_view server_version;
};

// Returns an error to stop the parse; that error becomes the parse's error.
using EventHandler = std::function<Status(const Event&)>;

// A short English name of an event type ("Query", "Table Map", ...), for messages; kept as
// worded, like the messages of binlog/messages.h.
std::string_view EventTypeName(uint8_t type);

// Opens the file at `path` and reads its leading magic, failing exactly as Parse would on a
// file that cannot be opened or read, is empty, or is not a binlog. Lets a caller find such a
// mistake before it changes anything.
Status CheckStart(const std::string& path);

class Reader {
 public:
  // Reads files through a buffer of 4 MiB (less for a smaller file); an event larger than the
  // buffer grows it for that event only, as a compressed event's text larger than that grows the
  // buffer it is decompressed into. The buffers are kept for the next parse.
  Reader();
  // Reads files through a buffer of `buffer_size` bytes (at least 19).
  explicit Reader(size_t buffer_size);
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader();

  // Reads the binlog at `path` from its first byte to its end, calling `handler` once per
  // event, in file order. The file is opened read-only and closed whatever the outcome.
  // The first error (of the file, of the format, or of the handler) ends the parse. A file that
  // ends at an event boundary or inside a trailing event header ends it normally; an event cut
  // inside its body, an event before the first Format Description event, a body that cannot be
  // decoded, a Query, Table Map, rows or Annotate Rows event of a type the Format Description
  // event gives no post-header length for, a rows event whose table id no Table Map event since
  // the last statement end has mapped, and a Start Encryption event are errors. An event that a
  // regular file cannot hold to its end is reported as cut before any more of it is read.
  Status Parse(const std::string& path, const EventHandler& handler);

  // Decodes a whole binlog held in memory exactly as Parse decodes a file; `name` stands for
  // the path in messages.
  Status ParseBuffer(std::string_view data, const std::string& name, const EventHandler& handler);

  // Test hook: the sizes of the reader's buffers now and the most they reached since the reader
  // was made, and the bytes it copied from one place in its read buffer to another (the start of
  // an event that spans a refill, and what a buffer keeps when it is replaced).
  struct BufferUse {
    size_t read_buffer = 0;
    size_t read_buffer_peak = 0;
    size_t scratch = 0;
    size_t scratch_peak = 0;
    uint64_t bytes_moved = 0;
  };
  BufferUse buffer_use() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillon::binlog
