// libFuzzer target: the lexer and the parser on arbitrary bytes must not crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "sql/lexer.h"
#include "sql/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The copy gives the sanitizer exact bounds: any read past the end is reported.
  std::vector<char> text(data, data + size);
  std::string_view sql(text.data(), text.size());
  std::vector<quillon::sql::Token> tokens;
  quillon::sql::Tokenize(sql, tokens);
  for (const quillon::sql::Token& t : tokens) {
    if (t.begin > t.end || t.end > sql.size()) __builtin_trap();
  }
  static quillon::sql::Parser* parser = new quillon::sql::Parser;
  if (const quillon::sql::Statement* stmt = parser->Parse(sql)) {
    for (const quillon::sql::TableExpr& e : stmt->tables) {
      volatile size_t touched = e.name.size() + e.qualifier.size() + e.alias.size();
      if (!e.name.empty()) touched = touched + static_cast<unsigned char>(e.name.back());
      if (!e.alias.empty()) touched = touched + static_cast<unsigned char>(e.alias.back());
      (void)touched;
    }
  }
  return 0;
}
