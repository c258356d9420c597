// The keyword table: sorted spellings searched by binary search on the upper-cased word.
#include "sql/keywords.h"

#include <algorithm>
#include <cstring>

namespace quillon::sql {
namespace {

struct KeywordEntry {
  std::string_view spelling;
  KeywordClass cls;
};

constexpr KeywordEntry kKeywords[] = {
    {"", KeywordClass::kNonReserved},
#define X(word, name, cls) {#word, KeywordClass::cls},
#include "sql/keywords.inc"
#undef X
};

constexpr size_t kLongestKeyword = [] {
  size_t longest = 0;
  for (const auto& e : kKeywords) longest = std::max(longest, e.spelling.size());
  return longest;
}();

static_assert(std::size(kKeywords) == static_cast<size_t>(Kw::kKeywordCount));

}  // namespace

Kw LookupKeyword(std::string_view word) {
  if (word.size() < 2 || word.size() > kLongestKeyword) return Kw::kNone;
  char upper[kLongestKeyword];
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  std::string_view key(upper, word.size());
  size_t lo = 1, hi = std::size(kKeywords);
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    int c = kKeywords[mid].spelling.compare(key);
    if (c == 0) return static_cast<Kw>(mid);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return Kw::kNone;
}

KeywordClass ClassOf(Kw kw) { return kKeywords[static_cast<size_t>(kw)].cls; }

std::string_view SpellingOf(Kw kw) { return kKeywords[static_cast<size_t>(kw)].spelling; }

}  // namespace quillon::sql
