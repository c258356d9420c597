// BinlogBuilder: writes small binlogs event by event for tests of the reader and of its users.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::binlog::testing {

// Header fields of one built event; `event_size` replaces the true size in the header only.
struct EventOptions {
  uint32_t timestamp = 0;
  uint32_t server_id = 1;
  uint16_t flags = 0;
  std::optional<uint32_t> event_size = std::nullopt;
};

// Where an event landed: its file offset and its size as written in its header.
struct BuiltEvent {
  uint64_t offset = 0;
  uint32_t size = 0;
};

class BinlogBuilder {
 public:
  struct Options {
    // CRC32 trailers on every event after the Format Description event (algorithm 1), or none.
    bool checksum = true;
    std::string server_version = "10.11.19-MariaDB-log";
    uint8_t header_length = 19;
    // 4-byte table ids in Table Map and rows v1 events (post-header length 6), as very old servers.
    bool short_table_ids = false;
    // Servers before MariaDB 5.3.0 and MySQL 5.6.1 end their Format Description event without the
    // checksum algorithm byte and CRC32; give such a server_version when setting this false.
    bool checksum_aware_server = true;
    // How many type codes (1 to N) the Format Description event gives a post-header length for;
    // servers older than the event types they do not know write fewer than 171.
    size_t post_header_types = 171;
  };

  // Starts the binlog with its 4-byte magic; nothing else is written until asked.
  BinlogBuilder();
  explicit BinlogBuilder(Options options);

  BuiltEvent FormatDescription(const EventOptions& options = {});
  BuiltEvent Query(std::string_view schema, std::string_view text, const EventOptions& options = {});
  // A compressed Query event (165): the text zlib-compressed behind the server's block header.
  BuiltEvent CompressedQuery(std::string_view schema, std::string_view text, const EventOptions& options = {});
  BuiltEvent TableMap(uint64_t table_id, std::string_view database, std::string_view table,
                      const EventOptions& options = {});
  // A rows event of `type` (23-25, 30-32, 166-171) for `table_id` with one row of one INT column;
  // compressed types get their rows part compressed. Flag bit 0 ends the statement.
  BuiltEvent Rows(uint8_t type, uint64_t table_id, uint16_t rows_flags, const EventOptions& options = {});
  BuiltEvent AnnotateRows(std::string_view text, const EventOptions& options = {});
  BuiltEvent Xid(uint64_t xid, const EventOptions& options = {});
  // Any event: the header, `body` as given and, when checksums are on, a CRC32 trailer.
  BuiltEvent Raw(uint8_t type, std::string_view body, const EventOptions& options = {});

  // The server's compressed block for `data`: header byte, big-endian length, zlib stream.
  static std::string CompressBlock(std::string_view data);

  const std::string& data() const { return data_; }
  std::string& mutable_data() { return data_; }
  // Writes the binlog to `path`, replacing any file there.
  void WriteTo(const std::string& path) const;

 private:
  BuiltEvent Append(uint8_t type, std::string_view body, const EventOptions& options, bool with_checksum);

  Options options_;
  bool checksum_active_ = false;
  std::string data_;
};

}  // namespace quillon::binlog::testing
