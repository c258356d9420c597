// Lexer of the MySQL 8.0.30 dialect: turns one statement text into tokens, a few at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "sql/keywords.h"

namespace quillon::sql {

enum class TokenType : uint8_t {
  kEnd,          // end of the text; always the last token
  kError,        // characters that form no token: the text's last token (see LexError)
  kWord,         // an unquoted identifier or keyword
  kQuotedIdent,  // `name`
  kString,       // 'x' or "x"
  kNationalString,  // N'x'
  kInteger,
  kDecimal,      // 1.5, .5, 1.
  kFloat,        // 1e5
  kHexNumber,    // 0x1F, X'1F'
  kBitNumber,    // 0b101, b'101'
  kUserVar,      // @x, @'x', @"x", @`x`
  kSysVarAt,     // @@ (the variable name follows as its own tokens)
  kParamMarker,  // ?
  kStrayChar,    // a character no rule knows, passed on as a token of its own
  // Punctuation and operators.
  kLParen, kRParen, kComma, kDot, kSemicolon, kColon, kAt, kLBrace, kRBrace,
  kEq, kNullSafeEq, kLt, kLe, kGt, kGe, kNe, kShiftLeft, kShiftRight, kAndAnd, kOrOr,
  kAssign, kArrow, kDoubleArrow, kBang, kTilde, kCaret, kAmp, kPipe, kPlus, kMinus, kStar,
  kSlash, kPercent,
};

// Integer, decimal, float, hex and bit numbers.
constexpr bool IsNumber(TokenType type) {
  return type == TokenType::kInteger || type == TokenType::kDecimal || type == TokenType::kFloat ||
         type == TokenType::kHexNumber || type == TokenType::kBitNumber;
}

enum TokenFlags : uint8_t {
  // A word that must be read as an identifier: it stands right before a qualifying dot
  // ("order.id") or right after one ("t.order").
  kForcedIdent = 1,
  // The next byte is '(' with nothing between: function-only names need this.
  kParenFollows = 2,
  // The back-quoted name holds a doubled back-quote, so its text needs unquoting.
  kHasEscapes = 4,
};

struct Token {
  TokenType type = TokenType::kEnd;
  uint8_t flags = 0;
  Kw keyword = Kw::kNone;  // for kWord: the keyword it spells, kNone for a plain word
  uint32_t begin = 0;      // byte offsets into the text
  uint32_t end = 0;
};

// The text version of the emulated server, as version comments compare it.
inline constexpr std::string_view kServerCommentVersion = "80030";

// Why a text ends in kError.
enum class LexError : uint8_t {
  kNone,
  kUnclosedQuote,     // a string, back-quoted name or quoted variable never closed
  kUnclosedComment,   // a '/*' comment, or a version comment, never closed
  kMalformedLiteral,  // 1.5e, X'1G', X'123', B'102'
  kTooLong,           // 4 GiB or more: offsets are 32-bit
};

// Makes the tokens of one text in order, as many at a time as the caller asks for, so a
// long statement never needs all of its tokens at once.
class Lexer {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  // Starts over on `sql`, which must outlive the tokens made from it.
  void Reset(std::string_view sql);
  // Appends up to `count` further tokens to `out`. The last token of the text is kEnd or,
  // at the first lexical error, kError; nothing is appended after it. Never reads outside
  // the text. Texts of 4 GiB or more give kError at once.
  void Append(std::vector<Token>& out, size_t count);

  bool done() const { return done_; }
  // How many tokens were made so far, the last one included.
  size_t made() const { return made_; }
  // The index of the first ';' token made so far; kNone when none was.
  size_t first_semicolon() const { return first_semicolon_; }
  // True when the text so far held a comment that is not a version comment.
  bool saw_plain_comment() const { return saw_plain_comment_; }
  // Why the last token is kError; kNone while it is not.
  LexError error() const { return error_; }

 private:
  bool Step();
  bool SkipBlanksAndComments();
  bool EnterVersionComment();
  bool SkipVersionComment(size_t from);
  size_t FindCommentEnd(size_t from) const;
  size_t SkipToLineEnd(size_t from) const;
  size_t FindEither(size_t k, unsigned char a, unsigned char b) const;
  size_t ScanQuoted(size_t at, unsigned char quote, bool backslash_escapes, bool* doubled) const;
  size_t IdentRunEnd(size_t from) const;
  bool LexToken();
  bool LexString(size_t begin, size_t quote_at, TokenType type);
  bool LexQuotedNumber(size_t begin, bool hex);
  bool LexNumber(size_t begin);
  void LexWord(size_t begin, size_t end);
  // Tokens never overlap, so a dot token that ends where a token begins is the one before it.
  bool PrecededByDot(size_t at) const { return dot_end_ == at; }
  bool PrecededByQualifyingDot(size_t at) const {
    return PrecededByDot(at) && qualifying_dot_end_ == at;
  }
  unsigned char At(size_t k) const { return k < n_ ? s_[k] : 0; }
  bool Has(size_t k) const { return k < n_; }
  void Emit(TokenType type, size_t begin, size_t end, uint8_t flags = 0, Kw kw = Kw::kNone);
  bool Error(size_t at, LexError kind);
  bool Single(TokenType type);
  bool Fixed(TokenType type, size_t len);

  const unsigned char* s_ = nullptr;
  size_t n_ = 0;
  size_t i_ = 0;
  std::vector<Token>* out_ = nullptr;
  size_t made_ = 0;
  size_t first_semicolon_ = kNone;
  bool done_ = false;
  LexError error_ = LexError::kNone;
  bool saw_plain_comment_ = false;
  bool in_version_comment_ = false;
  size_t append_start_ = 0;             // the size of out_ when this Append began
  size_t dot_end_ = kNone;             // where the last '.' token ended
  size_t qualifier_end_ = kNone;       // where the last identifier ended
  size_t qualifying_dot_end_ = kNone;  // where a dot after one ended
};

struct LexResult {
  // True when the text held a comment that is not a version comment.
  bool saw_plain_comment = false;
};

// All tokens of `sql` into `tokens` (cleared first), for tests and tools that want them at once.
LexResult Tokenize(std::string_view sql, std::vector<Token>& tokens);

}  // namespace quillon::sql
