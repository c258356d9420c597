// The keyword table: spellings found through a hash of the upper-cased word.
#include "sql/keywords.h"

#include <algorithm>
#include <cstring>

#include "sql/ascii.h"

namespace quillon::sql {
namespace {

struct KeywordEntry {
  std::string_view spelling;
  KeywordClass cls;
};

// Entry 0 stands for kNone, so a Kw value used as an index picks its own entry; the static_assert
// below ties the table's size to the enum.
constexpr KeywordEntry kKeywords[] = {
    {"", KeywordClass::kNonReserved},
#define X(word, name, cls) {#word, KeywordClass::cls},
#include "sql/keywords.inc"
#undef X
};

// Sizes the upper-casing buffer in LookupKeyword, which rejects longer words before hashing.
constexpr size_t kLongestKeyword = [] {
  size_t longest = 0;
  for (const auto& e : kKeywords) longest = std::max(longest, e.spelling.size());
  return longest;
}();

static_assert(std::size(kKeywords) == static_cast<size_t>(Kw::kKeywordCount));

// Xor then multiply per byte; the table build and the lookup must hash the same upper-case bytes
// for a word to reach its entry.
constexpr uint32_t HashStep(uint32_t h, unsigned char c) { return (h ^ c) * 16777619u; }
constexpr uint32_t kHashSeed = 2166136261u;

// Open addressing over the upper-case spellings: a word costs one hash and about one compare.
constexpr size_t kSlots = 4096;
// Under a quarter full, probe runs stay short and an empty slot always ends a failed search.
static_assert(kSlots > 4 * std::size(kKeywords));
struct KeywordHash {
  uint16_t slot[kSlots] = {};
};
// A slot value of 0 means empty, so entry 0 is never stored; a collision moves on to the next
// slot, wrapping through the power-of-two mask.
constexpr KeywordHash kHash = [] {
  KeywordHash table;
  for (size_t i = 1; i < std::size(kKeywords); ++i) {
    uint32_t h = kHashSeed;
    for (char c : kKeywords[i].spelling) h = HashStep(h, static_cast<unsigned char>(c));
    size_t at = h & (kSlots - 1);
    while (table.slot[at] != 0) at = (at + 1) & (kSlots - 1);
    table.slot[at] = static_cast<uint16_t>(i);
  }
  return table;
}();

}  // namespace

Kw LookupKeyword(std::string_view word) {
  // The length bound also keeps the writes inside the upper buffer.
  if (word.size() < 2 || word.size() > kLongestKeyword) return Kw::kNone;
  char upper[kLongestKeyword];
  uint32_t h = kHashSeed;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = AsciiUpper(word[i]);
    upper[i] = c;
    h = HashStep(h, static_cast<unsigned char>(c));
  }
  std::string_view key(upper, word.size());
  // Probes from the hashed slot until the spellings match or an empty slot shows the word is no
  // keyword.
  for (size_t at = h & (kSlots - 1);; at = (at + 1) & (kSlots - 1)) {
    uint16_t index = kHash.slot[at];
    if (index == 0) return Kw::kNone;
    if (kKeywords[index].spelling == key) return static_cast<Kw>(index);
  }
}

KeywordClass ClassOf(Kw kw) { return kKeywords[static_cast<size_t>(kw)].cls; }

std::string_view SpellingOf(Kw kw) { return kKeywords[static_cast<size_t>(kw)].spelling; }

}  // namespace quillon::sql
