// Name interning over an arena of blocks, so names cost one allocation per block, not per name.
#include "indexer/string_cache.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/utf8.h"

namespace quillon {
namespace {
// New blocks are at least this size. A longer name gets a block of exactly its own length.
constexpr size_t kBlockSize = 4096;
}

std::string_view StringCache::Intern(std::string_view text) {
  if (text.empty()) return text;
  auto it = set_.find(text);
  if (it != set_.end()) return *it;
  if (IsValidUtf8(text)) {
    std::string_view stored = Store(text);
    set_.insert(stored);
    return stored;
  }
  // Invalid names are looked up by their original bytes. Store copies those bytes so the map key
  // outlives the caller's buffer.
  if (auto known = sanitized_.find(text); known != sanitized_.end()) return known->second;
  std::string clean;
  AppendSanitizedUtf8(clean, text);
  // The sanitized text is valid UTF-8, so this recursion stores it in set_ and goes no deeper.
  std::string_view cached = Intern(clean);
  sanitized_.emplace(Store(text), cached);
  return cached;
}

std::string_view StringCache::Store(std::string_view text) {
  // When the current block is too small, its unused tail is abandoned. Earlier views stay valid
  // because each block is its own heap array and never moves when blocks_ grows.
  if (text.size() > free_size_) {
    size_t size = std::max(kBlockSize, text.size());
    blocks_.push_back(std::make_unique<char[]>(size));
    free_ = blocks_.back().get();
    free_size_ = size;
  }
  std::memcpy(free_, text.data(), text.size());
  std::string_view stored(free_, text.size());
  free_ += text.size();
  free_size_ -= text.size();
  return stored;
}

}  // namespace quillon
