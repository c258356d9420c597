// Value encodings and page-index bounds of the statement file's two columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quillon::parquet {

// Appends the DELTA_BINARY_PACKED form of `values` (blocks of 128, 4 miniblocks) to `out`.
void AppendDeltaBinaryPacked(std::span<const uint32_t> values, std::string* out);
// Appends the DELTA_BINARY_PACKED form of `values` followed by `extra`.
void AppendDeltaBinaryPackedWith(std::span<const uint32_t> values, uint32_t extra, std::string* out);
// The size AppendDeltaBinaryPacked would produce for `values` followed by `extra`.
size_t DeltaBinaryPackedSizeWith(std::span<const uint32_t> values, uint32_t extra);

// A column-index lower bound of a text: its first 16 bytes.
std::string_view TextIndexMin(std::string_view value);
// A column-index upper bound of a text: the value itself up to 16 bytes; otherwise its first
// 16 bytes increased by one as a big-endian number, or the whole value when those bytes are
// all 0xFF and so have no successor of the same length.
void TextIndexMax(std::string_view value, std::string* out);

enum class BoundaryOrder : int32_t { kUnordered = 0, kAscending = 1, kDescending = 2 };

// Running classification of a list of bounds fed in order.
class OrderTracker {
 public:
  // `cmp` is the sign of (entry - previous entry).
  void Add(int cmp) {
    ++count_;
    if (count_ == 1) return;
    if (cmp < 0) ascending_ = false;
    if (cmp > 0) descending_ = false;
    if (cmp < 0) some_smaller_ = true;
  }
  bool ascending() const { return count_ >= 2 && ascending_; }
  bool descending() const { return count_ >= 2 && descending_ && some_smaller_; }

 private:
  int64_t count_ = 0;
  bool ascending_ = true;
  bool descending_ = true;
  bool some_smaller_ = false;
};

// The boundary_order of a column index from the order of its minima and of its maxima.
BoundaryOrder CombineOrders(const OrderTracker& mins, const OrderTracker& maxs);

}  // namespace quillon::parquet
