// EventCursor: bounds-checked little-endian reads through one event's bytes, keeping the first error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillon::binlog {

// Every read names the message to give when the bytes run out. After the first failure the
// cursor reads nothing more: later reads give zeros and empty views and keep that first message,
// so a decoder can read a group of fields straight through and check ok() once.
class EventCursor {
 public:
  explicit EventCursor(std::string_view bytes) : bytes_(bytes) {}

  bool ok() const { return !failed_; }
  // The message of the first failed read or Fail; empty while ok().
  std::string_view error() const { return error_; }
  size_t position() const { return position_; }
  size_t remaining() const { return ok() ? bytes_.size() - position_ : 0; }

  // Records `message` as the error unless an earlier one is kept.
  void Fail(std::string_view message) {
    if (failed_) return;
    failed_ = true;
    error_ = message;
  }

  uint8_t ReadU8(std::string_view if_short) { return static_cast<uint8_t>(ReadUInt(1, if_short)); }
  uint16_t ReadU16(std::string_view if_short) { return static_cast<uint16_t>(ReadUInt(2, if_short)); }
  uint32_t ReadU32(std::string_view if_short) { return static_cast<uint32_t>(ReadUInt(4, if_short)); }
  uint64_t ReadU48(std::string_view if_short) { return ReadUInt(6, if_short); }
  uint64_t ReadU64(std::string_view if_short) { return ReadUInt(8, if_short); }

  // An unsigned little-endian integer of `width` bytes (at most 8).
  uint64_t ReadUInt(size_t width, std::string_view if_short) {
    std::string_view field = Bytes(width, if_short);
    uint64_t value = 0;
    for (size_t i = 0; i < field.size(); ++i) value |= uint64_t{static_cast<unsigned char>(field[i])} << (8 * i);
    return value;
  }

  // An unsigned big-endian integer of `width` bytes (at most 8).
  uint64_t ReadBigEndian(size_t width, std::string_view if_short) {
    std::string_view field = Bytes(width, if_short);
    uint64_t value = 0;
    for (char byte : field) value = (value << 8) | static_cast<unsigned char>(byte);
    return value;
  }

  // A packed (length-encoded) integer: a first byte below 0xFB is the value; 0xFC, 0xFD and 0xFE
  // are followed by the value in 2, 3 and 8 bytes. 0xFB and 0xFF are invalid and fail the read.
  uint64_t ReadPackedInt(std::string_view if_bad) {
    const uint8_t first = ReadU8(if_bad);
    if (!ok() || first < 0xfb) return first;
    switch (first) {
      case 0xfc: return ReadUInt(2, if_bad);
      case 0xfd: return ReadUInt(3, if_bad);
      case 0xfe: return ReadUInt(8, if_bad);
      default:
        Fail(if_bad);
        return 0;
    }
  }

  // The next `n` bytes as a view into the event.
  std::string_view Bytes(uint64_t n, std::string_view if_short) {
    if (!ok()) return {};
    if (n > bytes_.size() - position_) {
      Fail(if_short);
      return {};
    }
    std::string_view field = bytes_.substr(position_, static_cast<size_t>(n));
    position_ += static_cast<size_t>(n);
    return field;
  }

  void Skip(uint64_t n, std::string_view if_short) { Bytes(n, if_short); }

  // Everything from here to the end.
  std::string_view Rest() { return ok() ? bytes_.substr(position_) : std::string_view(); }

 private:
  std::string_view bytes_;
  size_t position_ = 0;
  bool failed_ = false;
  std::string_view error_;
};

}  // namespace quillon::binlog
