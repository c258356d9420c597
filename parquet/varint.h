// ULEB128 varints and the zigzag mapping, shared by the Thrift compact encoding and DELTA_BINARY_PACKED.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillon::parquet {

// Seven bits a byte, least significant group first; every byte but the last has 0x80 set.
inline void AppendUleb128(uint64_t v, std::string* out) {
  while (v >= 0x80) {
    out->push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out->push_back(static_cast<char>(v));
}

inline size_t Uleb128Size(uint64_t v) {
  size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

// Maps signed onto unsigned so that small magnitudes stay small: 0, -1, 1, -2 give 0, 1, 2, 3.
// The left shift is done unsigned, where a negative value's shift is defined.
inline uint32_t ZigZag32(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }
inline uint64_t ZigZag64(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }

}  // namespace quillon::parquet
