// ASCII letter case, the only case the dialect folds: other bytes, 0x80 and above included,
// stay as they are.
#pragma once

#include <cstddef>
#include <string_view>

namespace quillon::sql {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether `a` and `b` are the same text but for ASCII letter case.
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace quillon::sql
