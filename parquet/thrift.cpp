// Thrift compact-protocol encoding: zigzag varints, short and long field headers, lists.
#include "parquet/thrift.h"

namespace quillon::parquet {

// Uses the one-byte form, with the delta in the high nibble and the type in the low, when the id
// is 1 to 15 above the struct's previous id; otherwise it writes a type byte and the zigzag id.
// I64 field 20 after field 4 is a jump of 16, so it becomes 0x06 then 0x28.
void ThriftWriter::FieldHeader(int16_t id, ThriftType type) {
  const int delta = id - last_id_[depth_];
  if (delta > 0 && delta <= 15) {
    out_->push_back(static_cast<char>((delta << 4) | static_cast<uint8_t>(type)));
  } else {
    out_->push_back(static_cast<char>(type));
    AppendUleb128(ZigZag32(id), out_);
  }
  // Kept per depth, so closing a nested struct restores the outer struct's last id.
  last_id_[depth_] = id;
}

void ThriftWriter::I8(int16_t id, int8_t v) {
  FieldHeader(id, ThriftType::kI8);
  out_->push_back(static_cast<char>(v));
}

void ThriftWriter::I16(int16_t id, int16_t v) {
  FieldHeader(id, ThriftType::kI16);
  AppendUleb128(ZigZag32(v), out_);
}

void ThriftWriter::I32(int16_t id, int32_t v) {
  FieldHeader(id, ThriftType::kI32);
  AppendUleb128(ZigZag32(v), out_);
}

void ThriftWriter::I64(int16_t id, int64_t v) {
  FieldHeader(id, ThriftType::kI64);
  AppendUleb128(ZigZag64(v), out_);
}

// A bool has no body: the value is the header's type.
void ThriftWriter::Bool(int16_t id, bool v) { FieldHeader(id, v ? ThriftType::kBoolTrue : ThriftType::kBoolFalse); }

void ThriftWriter::Binary(int16_t id, std::string_view v) {
  FieldHeader(id, ThriftType::kBinary);
  ElementBinary(v);
}

void ThriftWriter::BinaryLength(int16_t id, size_t size) {
  FieldHeader(id, ThriftType::kBinary);
  AppendUleb128(size, out_);
}

void ThriftWriter::ElementBinary(std::string_view v) {
  AppendUleb128(v.size(), out_);
  out_->append(v);
}

void ThriftWriter::BeginStruct(int16_t id) {
  FieldHeader(id, ThriftType::kStruct);
  BeginStructElement();
}

// Only raises the depth, since a list element has no field header.
void ThriftWriter::BeginStructElement() {
  ++depth_;
  last_id_[depth_] = 0;
}

void ThriftWriter::BeginList(int16_t id, ThriftType element_type, uint32_t size) {
  FieldHeader(id, ThriftType::kList);
  // A bool list uses the "true" id as its element type; its elements carry 1 or 2 each.
  const uint8_t type = static_cast<uint8_t>(element_type == ThriftType::kBoolFalse ? ThriftType::kBoolTrue : element_type);
  // A nibble of 15 marks the long form, so 15 or more elements take 0xf0 plus a varint: 20 i32s
  // give 0xf5 0x14.
  if (size < 15) {
    out_->push_back(static_cast<char>((size << 4) | type));
  } else {
    out_->push_back(static_cast<char>(0xf0 | type));
    AppendUleb128(size, out_);
  }
}

void ThriftWriter::EndStruct() {
  out_->push_back(0);
  if (depth_ > 0) --depth_;
}

}  // namespace quillon::parquet
