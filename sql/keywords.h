// Keyword identities and the lookup that turns a word into one of them.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillon::sql {

// How the grammar may use a word.
enum class KeywordClass : uint8_t {
  kNonReserved,   // a keyword that may also stand as an identifier
  kReserved,      // never an identifier unless quoted or written after a qualifying dot
  kFunctionOnly,  // special syntax only when '(' follows at once; otherwise a plain identifier
};

enum class Kw : uint16_t {
  kNone = 0,
#define X(word, name, cls) name,
#include "sql/keywords.inc"
#undef X
  kKeywordCount,
};

// The keyword that `word` spells, compared ASCII case-insensitively; kNone when it is none.
Kw LookupKeyword(std::string_view word);
KeywordClass ClassOf(Kw kw);
// The keyword's spelling in upper case ("" for kNone).
std::string_view SpellingOf(Kw kw);

}  // namespace quillon::sql
