// DELTA_BINARY_PACKED lengths and the 16-byte text bounds of the column index.
#include "parquet/encoding.h"

#include <algorithm>
#include <bit>

#include "parquet/varint.h"

namespace quillon::parquet {
namespace {

// One block holds 128 deltas, split into 4 miniblocks of 32 that each have their own bit width.
constexpr size_t kBlockSize = 128;
constexpr size_t kMiniblocks = 4;
constexpr size_t kMiniblockSize = kBlockSize / kMiniblocks;
// Column index bounds for texts keep at most 16 bytes.
constexpr size_t kTextBoundSize = 16;

// Encodes (or, with a null `out`, only measures) n values read through `get`.
// Lengths are below 2^31, so deltas fit in int64 and every relative delta in 32 bits.
template <class Get>
size_t EncodeDbp(size_t n, Get get, std::string* out) {
  // The size is counted whether or not `out` is set, so measuring and writing always agree.
  size_t size = 0;
  auto varint = [&](uint64_t v) {
    size += Uleb128Size(v);
    if (out) AppendUleb128(v, out);
  };
  // The header holds the block size, the miniblock count, the value count and the first value,
  // zigzag-encoded. An empty list writes 0 in place of a first value.
  varint(kBlockSize);
  varint(kMiniblocks);
  varint(n);
  varint(n == 0 ? 0 : ZigZag64(get(0)));
  int64_t deltas[kBlockSize];
  // The first value sits in the header, so deltas start at index 1. For example, n = 129 gives one
  // full block, and n = 130 gives a second block holding one delta.
  for (size_t start = 1; start < n; start += kBlockSize) {
    const size_t count = std::min(kBlockSize, n - start);
    int64_t min_delta = INT64_MAX;
    for (size_t i = 0; i < count; ++i) {
      deltas[i] = static_cast<int64_t>(get(start + i)) - static_cast<int64_t>(get(start + i - 1));
      min_delta = std::min(min_delta, deltas[i]);
    }
    varint(ZigZag64(min_delta));
    uint8_t widths[kMiniblocks] = {};
    for (size_t m = 0; m < kMiniblocks; ++m) {
      uint64_t all = 0;
      for (size_t i = m * kMiniblockSize; i < std::min(count, (m + 1) * kMiniblockSize); ++i) {
        // Subtracting the block's minimum makes every delta non-negative. ORing them gives the
        // highest bit needed; for example, 0, 3 and 5 OR to 7, which is width 3.
        all |= static_cast<uint64_t>(deltas[i] - min_delta);
      }
      widths[m] = static_cast<uint8_t>(std::bit_width(all));
    }
    size += kMiniblocks;
    if (out) out->append(reinterpret_cast<const char*>(widths), kMiniblocks);
    for (size_t m = 0; m < kMiniblocks; ++m) {
      const size_t first = m * kMiniblockSize;
      if (first >= count) break;  // unused miniblocks keep their width byte but have no body
      const unsigned width = widths[m];
      // A miniblock body is 32 values of `width` bits, which is always 4 × width whole bytes.
      size += width * kMiniblockSize / 8;
      // Width 0 means every delta equals the minimum, so no body bytes are written.
      if (!out || width == 0) continue;
      uint64_t acc = 0;
      unsigned bits = 0;
      for (size_t i = first; i < first + kMiniblockSize; ++i) {
        // Slots past `count` in the last used miniblock are padded with zero so the body stays 32
        // values long.
        const uint64_t rel = i < count ? static_cast<uint64_t>(deltas[i] - min_delta) : 0;
        acc |= rel << bits;
        bits += width;
        while (bits >= 8) {
          out->push_back(static_cast<char>(acc & 0xff));
          acc >>= 8;
          bits -= 8;
        }
      }
    }
  }
  return size;
}

}  // namespace

void AppendDeltaBinaryPacked(std::span<const uint32_t> values, std::string* out) {
  EncodeDbp(values.size(), [&](size_t i) { return values[i]; }, out);
}

void AppendDeltaBinaryPackedWith(std::span<const uint32_t> values, uint32_t extra, std::string* out) {
  // `extra` is encoded as one more value after `values`, without copying the span.
  EncodeDbp(
      values.size() + 1, [&](size_t i) { return i < values.size() ? values[i] : extra; }, out);
}

size_t DeltaBinaryPackedSizeWith(std::span<const uint32_t> values, uint32_t extra) {
  // Runs the same encoder with no output, so the size matches what AppendDeltaBinaryPackedWith
  // would append.
  return EncodeDbp(
      values.size() + 1, [&](size_t i) { return i < values.size() ? values[i] : extra; }, nullptr);
}

// A prefix sorts at or below its value, so it is a valid lower bound.
std::string_view TextIndexMin(std::string_view value) { return value.substr(0, kTextBoundSize); }

void TextIndexMax(std::string_view value, std::string* out) {
  if (value.size() <= kTextBoundSize) {
    out->assign(value);
    return;
  }
  out->assign(value.substr(0, kTextBoundSize));
  // Increments the last byte that is not 0xFF and zeroes the 0xFF bytes after it. For example, a
  // prefix ending in "a\xFF" ends in "b\x00" instead. The result sorts above every value with this
  // prefix.
  for (size_t i = kTextBoundSize; i-- > 0;) {
    unsigned char& byte = reinterpret_cast<unsigned char&>((*out)[i]);
    if (byte != 0xff) {
      ++byte;
      return;
    }
    byte = 0;
  }
  // If all 16 bytes are 0xFF, no shorter upper bound exists, so the whole value is kept.
  out->assign(value);
}

// The result is ascending or descending only when both the minimums and the maximums agree on that
// direction.
BoundaryOrder CombineOrders(const OrderTracker& mins, const OrderTracker& maxs) {
  if (mins.ascending() && maxs.ascending()) return BoundaryOrder::kAscending;
  if (mins.descending() && maxs.descending()) return BoundaryOrder::kDescending;
  return BoundaryOrder::kUnordered;
}

}  // namespace quillon::parquet
