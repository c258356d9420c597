// UTF-8 validation with an ASCII fast path, and the lossy copy built on it.
#include "base/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quillon {
namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;
// A valid text is copied in blocks of this size right after they are checked, so the second
// read of each block comes from the cache rather than from memory.
constexpr size_t kCopyBlock = 16 * 1024;
constexpr char kReplacement[] = "\xEF\xBF\xBD";

uint64_t Load64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Of the sequence that starts at p[0] (a byte >= 0x80) with `n` bytes available: its length
// when it is one well-formed character, else 0 with `*subpart` set to the length of its
// maximal subpart (at least 1).
size_t DecodeMultibyte(const unsigned char* p, size_t n, size_t* subpart) {
  const unsigned char lead = p[0];
  size_t length;
  unsigned char secondLow = 0x80, secondHigh = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondLow = 0xA0;  // overlong
    if (lead == 0xED) secondHigh = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondLow = 0x90;   // overlong
    if (lead == 0xF4) secondHigh = 0x8F;  // above U+10FFFF
  } else {
    *subpart = 1;  // a continuation byte, C0, C1 or F5..FF never starts a character
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    const unsigned char low = i == 1 ? secondLow : 0x80;
    const unsigned char high = i == 1 ? secondHigh : 0xBF;
    if (i >= n || p[i] < low || p[i] > high) {
      *subpart = i;
      return 0;
    }
  }
  return length;
}

// Gives `out` room for `size` bytes and no more; std::string::reserve may round a growth up
// to twice the old capacity.
void ReserveExactly(std::string& out, size_t size) {
  if (out.capacity() >= size) return;
  std::string grown;
  grown.reserve(size);
  grown.append(out);
  out.swap(grown);
}

}  // namespace

size_t ValidUtf8Prefix(std::string_view text) {
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* p = begin;
  const unsigned char* end = begin + text.size();
  while (p < end) {
    while (end - p >= 16 && ((Load64(p) | Load64(p + 8)) & kHighBits) == 0) p += 16;
    while (p < end && *p < 0x80) ++p;
    if (p == end) break;
    size_t subpart;
    const size_t length = DecodeMultibyte(p, static_cast<size_t>(end - p), &subpart);
    if (length == 0) break;
    p += length;
  }
  return static_cast<size_t>(p - begin);
}

bool IsValidUtf8(std::string_view text) { return ValidUtf8Prefix(text) == text.size(); }

size_t SanitizedUtf8Size(std::string_view text) {
  size_t size = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t prefix = ValidUtf8Prefix(text.substr(pos));
    size += prefix;
    pos += prefix;
    if (pos == text.size()) break;
    size_t subpart;
    DecodeMultibyte(reinterpret_cast<const unsigned char*>(text.data() + pos), text.size() - pos, &subpart);
    size += 3;
    pos += subpart;
  }
  return size;
}

bool AppendSanitizedUtf8(std::string& out, std::string_view text) {
  ReserveExactly(out, out.size() + text.size());
  bool valid = true;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t block = std::min(kCopyBlock, text.size() - pos);
    const size_t prefix = ValidUtf8Prefix(text.substr(pos, block));
    out.append(text.data() + pos, prefix);
    pos += prefix;
    if (prefix == block) continue;
    // The block stopped at a sequence that is either ill-formed or cut by the block's end.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data() + pos);
    size_t subpart;
    const size_t length = DecodeMultibyte(p, text.size() - pos, &subpart);
    if (length > 0) {
      out.append(text.data() + pos, length);
      pos += length;
    } else {
      // The first bad sequence: room for exactly what the rest becomes, so that a long text
      // with a few bad bytes is not moved into storage of twice its size.
      if (valid) ReserveExactly(out, out.size() + SanitizedUtf8Size(text.substr(pos)));
      valid = false;
      out.append(kReplacement, 3);
      pos += subpart;
    }
  }
  return valid;
}

}  // namespace quillon
