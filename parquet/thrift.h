// Thrift compact-protocol encoder for the structs of a Parquet footer, page header and page index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "parquet/varint.h"

namespace quillon::parquet {

// Compact-protocol type ids as they appear in field and list headers.
enum class ThriftType : uint8_t {
  kBoolTrue = 1,
  kBoolFalse = 2,
  kI8 = 3,
  kI16 = 4,
  kI32 = 5,
  kI64 = 6,
  kBinary = 8,
  kList = 9,
  kStruct = 12,
};

// Appends one bare struct (no message envelope) to a caller-owned buffer. Fields must be
// written in increasing id order within each struct; nesting is tracked here so that
// every nested struct counts its field deltas from 0.
class ThriftWriter {
 public:
  explicit ThriftWriter(std::string* out) : out_(out) {}

  void I8(int16_t id, int8_t v);
  void I16(int16_t id, int16_t v);
  void I32(int16_t id, int32_t v);
  void I64(int16_t id, int64_t v);
  void Bool(int16_t id, bool v);
  void Binary(int16_t id, std::string_view v);
  // Writes a binary field's header and length only; the caller places its `size` bytes.
  void BinaryLength(int16_t id, size_t size);
  // Opens a struct-valued field; close it with EndStruct.
  void BeginStruct(int16_t id);
  // Opens a list field; its `size` elements follow through the element writers.
  void BeginList(int16_t id, ThriftType element_type, uint32_t size);

  void ElementI32(int32_t v) { AppendUleb128(ZigZag32(v), out_); }
  void ElementI64(int64_t v) { AppendUleb128(ZigZag64(v), out_); }
  void ElementBool(bool v) { out_->push_back(v ? 1 : 2); }
  void ElementBinary(std::string_view v);
  // Opens a struct element of a list; close it with EndStruct.
  void BeginStructElement();

  // Ends the innermost open struct, or the outermost one when none is open.
  void EndStruct();

 private:
  static constexpr int kMaxDepth = 16;

  void FieldHeader(int16_t id, ThriftType type);

  std::string* out_;
  int16_t last_id_[kMaxDepth] = {};
  int depth_ = 0;
};

}  // namespace quillon::parquet
