// Tests of the lexer on tricky inputs: numbers versus words, quotes, variables, operators, comments.
#include "sql/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::sql {
namespace {

// Maps each token type to the short code used in expected strings; every type not listed, which
// covers operators and punctuation, prints as "op".
const char* TypeName(TokenType t) {
  switch (t) {
    case TokenType::kEnd: return "end";
    case TokenType::kError: return "ERROR";
    case TokenType::kWord: return "w";
    case TokenType::kQuotedIdent: return "q";
    case TokenType::kString: return "s";
    case TokenType::kNationalString: return "ns";
    case TokenType::kInteger: return "i";
    case TokenType::kDecimal: return "d";
    case TokenType::kFloat: return "f";
    case TokenType::kHexNumber: return "x";
    case TokenType::kBitNumber: return "b";
    case TokenType::kUserVar: return "uv";
    case TokenType::kSysVarAt: return "@@";
    case TokenType::kParamMarker: return "?";
    case TokenType::kStrayChar: return "stray";
    default: return "op";
  }
}

// Tokens as "type:text" joined by spaces, the final kEnd left out; a keyword shows as "k".
std::string Lex(std::string_view sql) {
  std::vector<Token> tokens;
  // Token offsets index into `sql`, so the text printed for each token is its exact byte span, and
  // the cases check spans as well as types.
  Tokenize(sql, tokens);
  std::string out;
  for (const Token& t : tokens) {
    // Stopping at kEnd keeps the end token out of every expected string.
    if (t.type == TokenType::kEnd) break;
    if (!out.empty()) out += ' ';
    // Only a word with a keyword set prints as "k", so a keyword that the lexer leaves unmarked,
    // as after a dot, shows as "w".
    out += (t.type == TokenType::kWord && t.keyword != Kw::kNone) ? "k" : TypeName(t.type);
    out += ':';
    out += sql.substr(t.begin, t.end - t.begin);
  }
  return out;
}

// A digit run joined to letters, '_' or '$' lexes as one word unless it forms a complete number
// first: "1e5x" is a float then a word, while "1e" and "1ex" stay words and "1.5e" is an error.
TEST(LexerTest, NumbersAndWords) {
  struct Case {
    const char* sql;
    const char* want;
  } cases[] = {
      {"123", "i:123"},
      {"1.5 1. .5", "d:1.5 d:1. d:.5"},
      {"1e5 1E+5 1.5e-3 .5e1 1.e3", "f:1e5 f:1E+5 f:1.5e-3 f:.5e1 f:1.e3"},
      {"1e5x", "f:1e5 w:x"},
      {"1e", "w:1e"},
      {"1ex", "w:1ex"},
      {"1e+", "w:1e op:+"},
      {"1.5e", "ERROR:1.5e"},
      {"123abc 1_a 9$", "w:123abc w:1_a w:9$"},
      {"0x1F 0X1F", "x:0x1F w:0X1F"},
      {"0x 0xZZ 0x1g", "w:0x w:0xZZ w:0x1g"},
      {"0b101 0b 0b12 0B1", "b:0b101 w:0b w:0b12 w:0B1"},
      {"X'1F' x'' b'101' B''", "x:X'1F' x:x'' b:b'101' b:B''"},
      {"X'1'", "ERROR:X'1'"},
      {"X'1G'", "ERROR:X'1G'"},
      {"b'102'", "ERROR:b'102'"},
      {"t.5 t.1e5", "w:t op:. w:5 w:t op:. w:1e5"},
      {"\x80\xff caf\xc3\xa9", "w:\x80\xff w:caf\xc3\xa9"},
  };
  // Streaming `c.sql` names the failing input in the test output.
  for (const Case& c : cases) EXPECT_EQ(Lex(c.sql), c.want) << c.sql;
}

TEST(LexerTest, KeywordsAroundDots) {
  // A keyword directly after a dot, or directly before a dot and a name, stays a plain word. "t.
  // order" with a blank after the dot and "order.*" both keep the keyword.
  EXPECT_EQ(Lex("order.id"), "w:order op:. w:id");
  EXPECT_EQ(Lex("t.order `t`.select t .from"), "w:t op:. w:order q:`t` op:. w:select w:t op:. w:from");
  EXPECT_EQ(Lex("t. order"), "w:t op:. k:order");
  EXPECT_EQ(Lex("order.*"), "k:order op:. op:*");
  EXPECT_EQ(Lex("SELECT Select sElEcT"), "k:SELECT k:Select k:sElEcT");
  EXPECT_EQ(Lex("dual_x xdual"), "w:dual_x w:xdual");

  std::vector<Token> tokens;
  // The tokens are COUNT ( * ) COUNT ( * ) kEnd, so index 4 is the second COUNT, whose '(' comes
  // after a blank.
  Tokenize("COUNT(*) COUNT (*)", tokens);
  ASSERT_GE(tokens.size(), 6u);
  EXPECT_TRUE(tokens[0].flags & kParenFollows);
  EXPECT_FALSE(tokens[4].flags & kParenFollows);
}

TEST(LexerTest, QuotesAndVariables) {
  struct Case {
    const char* sql;
    const char* want;
  } cases[] = {
      {"'it''s' \"a\\\"b\" 'x\\\\'", "s:'it''s' s:\"a\\\"b\" s:'x\\\\'"},
      {"'a' \"b\"", "s:'a' s:\"b\""},
      {"N'x' n'y'", "ns:N'x' ns:n'y'"},
      {"`a``b` `sel ect`", "q:`a``b` q:`sel ect`"},
      {"'unclosed", "ERROR:'unclosed"},
      {"'ends in backslash\\'", "ERROR:'ends in backslash\\'"},
      {"`unclosed", "ERROR:`unclosed"},
      {"`a\\`", "q:`a\\`"},
      {"@a @a.b @'x y' @\"z\" @`w` @1", "uv:@a uv:@a.b uv:@'x y' uv:@\"z\" uv:@`w` uv:@1"},
      {"@@global.x", "@@:@@ w:global op:. w:x"},
      {"@ 'h'", "op:@ s:'h'"},
      {"'u'@'h' u@localhost", "s:'u' uv:@'h' w:u uv:@localhost"},
      {"_utf8mb4'x'", "w:_utf8mb4 s:'x'"},
      {"?", "?:?"},
      {"a\x00" "b", "w:a"},
  };
  for (const Case& c : cases) EXPECT_EQ(Lex(c.sql), c.want) << c.sql;
  // A view with explicit length 3 keeps the NUL, which lexes as a stray token between two words.
  EXPECT_EQ(Lex(std::string_view("a\0b", 3)), "w:a stray:" + std::string(1, '\0') + " w:b");
}

TEST(LexerTest, Operators) {
  EXPECT_EQ(Lex("<=> <= >= <> != << >> && || := ->> -> = < > ! ~ ^ & | + - * / % : ; , ( ) { }"),
            "op:<=> op:<= op:>= op:<> op:!= op:<< op:>> op:&& op:|| op::= op:->> op:-> op:= op:< "
            "op:> op:! op:~ op:^ op:& op:| op:+ op:- op:* op:/ op:% op:: op:; op:, op:( op:) op:{ "
            "op:}");
  EXPECT_EQ(Lex("a<=>b"), "w:a op:<=> w:b");
  // Form feed and vertical tab are not blanks here; they are stray tokens like '[' and '\'.
  EXPECT_EQ(Lex("[\\\f\v"), "stray:[ stray:\\ stray:\f stray:\v");
}

TEST(LexerTest, CommentsAndBlanks) {
  struct Case {
    const char* sql;
    const char* want;
  } cases[] = {
      {"1--1", "i:1 op:- op:- i:1"},
      {"1-- x\n2", "i:1 i:2"},
      {"1--", "i:1"},
      {"1--\t\n2", "i:1 i:2"},
      {"1 # x\n2", "i:1 i:2"},
      {"1 /* x */ 2 /**/ 3", "i:1 i:2 i:3"},
      {"1 /* 'quote */ 2", "i:1 i:2"},
      {"1 /*+ hint */ 2", "i:1 i:2"},
      {"1 /* unclosed", "i:1 ERROR:/* unclosed"},
      {"1 /*M!100100 2 */", "i:1"},
      {"1 /*!40000 2 */ 3", "i:1 i:2 i:3"},
      {"1 /*!80030 2 */", "i:1 i:2"},
      {"1 /*!80031 2 */", "i:1"},
      {"1 /*!80031 2 /* nested */ 3 */ 4", "i:1 i:4"},
      {"1 /*!80031 2 /* nested */ 3", "i:1 ERROR:/*!80031 2 /* nested */ 3"},
      {"1 /*!100100 2 */", "i:1 i:0 i:2"},
      {"1 /*!999990 2 */", "i:1"},
      {"1 /*!1234 2 */", "i:1 i:1234 i:2"},
      {"1 /*! 2 */", "i:1 i:2"},
      {"1 /*!12345*/ 2", "i:1 i:2"},
      {"1 /*!*/ 2", "i:1 i:2"},
      {"1 /*!40000 '*/' */", "i:1 s:'*/'"},
      {"1 /*!40000 2", "i:1 ERROR:/*!40000 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(Lex(c.sql), c.want) << c.sql;

  std::vector<Token> tokens;
  EXPECT_TRUE(Tokenize("/* c */", tokens).saw_plain_comment);
  EXPECT_TRUE(Tokenize("-- c", tokens).saw_plain_comment);
  EXPECT_FALSE(Tokenize("/*!40000 */", tokens).saw_plain_comment);
  EXPECT_FALSE(Tokenize("SELECT 1", tokens).saw_plain_comment);
}

TEST(LexerTest, TokensCarryTheirOffsetsAndStayInsideTheText) {
  std::string buffer = "SELECT 'abc' FROM t";
  // A view that ends inside the quote: the lexer must report it unclosed, not read on.
  std::string_view cut(buffer.data(), 10);
  std::vector<Token> tokens;
  Tokenize(cut, tokens);
  // The 10-byte view ends at "'ab": SELECT spans 0..6 and the error token starts at the quote
  // (offset 7), with no kEnd after it.
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].begin, 0u);
  EXPECT_EQ(tokens[0].end, 6u);
  EXPECT_EQ(tokens[1].type, TokenType::kError);
  EXPECT_EQ(tokens[1].begin, 7u);

  // The same vector is reused; expecting three tokens means Tokenize replaces what it held.
  Tokenize("a  bb", tokens);
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[1].begin, 3u);
  EXPECT_EQ(tokens[1].end, 5u);
  EXPECT_EQ(tokens[2].type, TokenType::kEnd);
  // kEnd sits at offset 5, the text length, where "bb" ends.
  EXPECT_EQ(tokens[2].begin, 5u);
}

TEST(LexerTest, ErrorsTellWhatWasLeftOpen) {
  struct Case {
    const char* sql;
    LexError want;
  } cases[] = {
      {"SELECT 'abc", LexError::kUnclosedQuote},
      {"SELECT `abc", LexError::kUnclosedQuote},
      {"SELECT @'abc", LexError::kUnclosedQuote},
      {"SELECT X'12", LexError::kUnclosedQuote},
      {"SELECT 1 /* note", LexError::kUnclosedComment},
      {"SELECT 1 /*!40000 , 2", LexError::kUnclosedComment},
      {"SELECT 1 /*!99999 , 2", LexError::kUnclosedComment},
      {"SELECT 1.5e", LexError::kMalformedLiteral},
      {"SELECT X'1G'", LexError::kMalformedLiteral},
      {"SELECT X'123'", LexError::kMalformedLiteral},
      {"SELECT 1 \\ 2", LexError::kNone},  // a stray byte is a token of its own
      {"SELECT 1", LexError::kNone},
  };
  for (const Case& c : cases) {
    Lexer lexer;
    lexer.Reset(c.sql);
    std::vector<Token> tokens;
    while (!lexer.done()) lexer.Append(tokens, 2);
    EXPECT_EQ(lexer.error(), c.want) << c.sql;
    // The last token is kError exactly when an error is expected; a stray backslash is no error.
    EXPECT_EQ(tokens.back().type == TokenType::kError, c.want != LexError::kNone) << c.sql;
  }
}

}  // namespace
}  // namespace quillon::sql
