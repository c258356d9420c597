// StringCache: interns database and table names so that equal names share one copy.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillon {

class StringCache {
 public:
  explicit StringCache(size_t expected_entries = 0) { set_.reserve(expected_entries); }
  StringCache(StringCache&&) = default;
  StringCache& operator=(StringCache&&) = default;

  // The cached copy of `text`, stored on first sight; the empty text is returned as is and
  // never stored. Copies stay valid for the cache's lifetime. A name that is not valid UTF-8
  // is cached in its sanitized form (base/utf8.h), the form both outputs can hold.
  std::string_view Intern(std::string_view text);
  size_t size() const { return set_.size() + sanitized_.size(); }

 private:
  std::string_view Store(std::string_view text);

  std::unordered_set<std::string_view> set_;
  // Names that are not valid UTF-8, by their original bytes, to their sanitized copy in `set_`.
  std::unordered_map<std::string_view, std::string_view> sanitized_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  size_t free_size_ = 0;
};

}  // namespace quillon
