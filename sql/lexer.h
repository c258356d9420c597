// Lexer of the MySQL 8.0.30 dialect: turns one statement text into a token array.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "sql/keywords.h"

namespace quillon::sql {

enum class TokenType : uint8_t {
  kEnd,          // end of the text; always the last token
  kError,        // characters that form no token (unclosed quote or comment, bad literal)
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

struct LexResult {
  // True when the text held a comment that is not a version comment.
  bool saw_plain_comment = false;
};

// Appends the tokens of `sql` to `tokens` (cleared first), ending with kEnd or, at the first
// lexical error, with kError. Never reads outside `sql`. Texts of 4 GiB or more end in kError.
LexResult Tokenize(std::string_view sql, std::vector<Token>& tokens);

}  // namespace quillon::sql
