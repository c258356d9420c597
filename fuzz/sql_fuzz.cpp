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
  // Made a few at a time, as the parser asks for them, the tokens are the same.
  quillon::sql::Lexer lexer;
  lexer.Reset(sql);
  std::vector<quillon::sql::Token> batched;
  while (!lexer.done()) lexer.Append(batched, 1 + batched.size() % 3);
  if (batched.size() != tokens.size() || lexer.made() != tokens.size()) __builtin_trap();
  for (size_t i = 0; i < tokens.size(); ++i) {
    const quillon::sql::Token& a = tokens[i];
    const quillon::sql::Token& b = batched[i];
    if (a.type != b.type || a.flags != b.flags || a.keyword != b.keyword || a.begin != b.begin ||
        a.end != b.end) {
      __builtin_trap();
    }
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
