// Lexer of the MySQL 8.0.30 dialect: one pass over the text, comments and version comments
// resolved on the way, so the parser sees only tokens.
#include "sql/lexer.h"

#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quillon::sql {
namespace {

// Only these four count as blanks; any other control byte becomes a kStrayChar token.
constexpr bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool IsHexDigit(unsigned char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Built at compile time; every byte from 0x80 up counts as a name byte, so UTF-8 letters stay
// inside one word, and '$' does too.
struct CharTable {
  bool ident[256] = {};
  constexpr CharTable() {
    for (int c = 0; c < 256; ++c) {
      ident[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '$' || c >= 0x80;
    }
  }
};
constexpr CharTable kChars;
constexpr bool IsIdentChar(unsigned char c) { return kChars.ident[c]; }

}  // namespace

// Offsets are narrowed to 32 bits; Append refuses texts too long for that before any token is
// made.
[[gnu::always_inline]] inline void Lexer::Emit(TokenType type, size_t begin, size_t end, uint8_t flags, Kw kw) {
  Token t;
  t.type = type;
  t.flags = flags;
  t.keyword = kw;
  t.begin = static_cast<uint32_t>(begin);
  t.end = static_cast<uint32_t>(end);
  out_->push_back(t);
}

[[gnu::always_inline]] inline bool Lexer::Fixed(TokenType type, size_t len) {
  Emit(type, i_, i_ + len);
  i_ += len;
  return true;
}

[[gnu::always_inline]] inline bool Lexer::Single(TokenType type) { return Fixed(type, 1); }

void Lexer::Reset(std::string_view sql) {
  *this = Lexer();
  s_ = reinterpret_cast<const unsigned char*>(sql.data());
  n_ = sql.size();
}

// Makes one token; false once the last one is made.
[[gnu::always_inline]] inline bool Lexer::Step() {
  if (!SkipBlanksAndComments()) return false;
  if (i_ >= n_) {
    if (in_version_comment_) {  // a version comment still open at the end was never closed
      Emit(TokenType::kError, i_, i_);
      error_ = LexError::kUnclosedComment;
    } else {
      Emit(TokenType::kEnd, i_, i_);
    }
    done_ = true;
    return false;
  }
  return LexToken();
}

// The count includes any kEnd or kError made; append_start_ keeps whatever `out` held before this
// call out of it.
void Lexer::Append(std::vector<Token>& out, size_t count) {
  if (done_ || count == 0) return;
  out_ = &out;
  append_start_ = out.size();
  // Checked only before the first token; the kEnd token begins at n_, so n_ itself must fit in 32
  // bits.
  if (made_ == 0 && n_ >= std::numeric_limits<uint32_t>::max()) {
    Emit(TokenType::kError, 0, 0);  // offsets are 32-bit
    error_ = LexError::kTooLong;
    done_ = true;
  } else {
    for (size_t k = 0; k < count; ++k) {
      if (!Step()) break;
    }
  }
  made_ += out.size() - append_start_;
}

// The error token runs from `at` to the end of the text, and returning false stops Step and
// Append.
inline bool Lexer::Error(size_t at, LexError kind) {
  Emit(TokenType::kError, at, n_);
  error_ = kind;
  done_ = true;
  return false;
}

// Finds "*/" at or after `from`; n_ when there is none.
inline size_t Lexer::FindCommentEnd(size_t from) const {
  while (from + 1 < n_) {
    // Searching one byte short of the end means a found '*' always has a byte after it to test; a
    // '*' in the last byte ends nothing.
    const void* star = std::memchr(s_ + from, '*', n_ - from - 1);
    if (star == nullptr) return n_;
    size_t k = static_cast<const unsigned char*>(star) - s_;
    if (s_[k + 1] == '/') return k;
    from = k + 1;
  }
  return n_;
}

// Returns the newline's own index, not past it; the skip loop then passes it as a blank.
inline size_t Lexer::SkipToLineEnd(size_t from) const {
  const void* nl = from < n_ ? std::memchr(s_ + from, '\n', n_ - from) : nullptr;
  return nl ? static_cast<const unsigned char*>(nl) - s_ : n_;
}

// Returns false after emitting an error token.
[[gnu::always_inline]] inline bool Lexer::SkipBlanksAndComments() {
  while (i_ < n_) {
    unsigned char c = s_[i_];
    if (IsBlank(c)) {
      ++i_;
    } else if (c == '#') {
      saw_plain_comment_ = true;
      i_ = SkipToLineEnd(i_);
    } else if (c == '-' && At(i_ + 1) == '-' && (!Has(i_ + 2) || IsBlank(s_[i_ + 2]))) {
      // '--' starts a comment only when a blank or the end of the text follows, so '5--3' lexes as
      // 5, minus, minus, 3.
      saw_plain_comment_ = true;
      i_ = SkipToLineEnd(i_);
    } else if (c == '/' && At(i_ + 1) == '*') {
      if (At(i_ + 2) == '!' && !in_version_comment_) {
        if (!EnterVersionComment()) return false;
      } else {
        size_t end = FindCommentEnd(i_ + 2);
        if (end >= n_) return Error(i_, LexError::kUnclosedComment);
        if (!in_version_comment_) saw_plain_comment_ = true;
        i_ = end + 2;
      }
    } else if (c == '*' && in_version_comment_ && At(i_ + 1) == '/') {
      in_version_comment_ = false;
      i_ += 2;
    } else {
      break;
    }
  }
  return true;
}

// At "/*!": either skips the comment or continues lexing inside its text.
inline bool Lexer::EnterVersionComment() {
  size_t body = i_ + 3;
  size_t end = FindCommentEnd(body);
  if (end >= n_) return Error(i_, LexError::kUnclosedComment);
  size_t digits = 0;
  while (body + digits < end && IsDigit(s_[body + digits])) ++digits;
  if (body + digits == end) {  // empty or nothing but digits
    i_ = end + 2;
    return true;
  }
  if (digits >= 5) {
    std::string_view version(reinterpret_cast<const char*>(s_ + body), 5);
    if (version > kServerCommentVersion) return SkipVersionComment(body + 5);
    body += 5;
  }
  in_version_comment_ = true;
  i_ = body;
  return true;
}

// Passes over a version comment meant for a later server; comments nested in it end
// before it does.
inline bool Lexer::SkipVersionComment(size_t from) {
  size_t depth = 0;
  size_t k = from;
  while (k + 1 < n_) {
    if (s_[k] == '/' && s_[k + 1] == '*') {
      ++depth;
      k += 2;
    } else if (s_[k] == '*' && s_[k + 1] == '/') {
      if (depth == 0) {
        i_ = k + 2;
        return true;
      }
      --depth;
      k += 2;
    } else {
      ++k;
    }
  }
  return Error(i_, LexError::kUnclosedComment);
}

inline void Lexer::LexWord(size_t begin, size_t end) {
  uint8_t flags = 0;
  Kw kw = Kw::kNone;
  // A word right after a dot, or right before a dot that a name byte follows, skips keyword
  // lookup: in 't.order' and 'order.id' the word order stays a name.
  if (PrecededByDot(begin) || (At(end) == '.' && IsIdentChar(At(end + 1)))) {
    flags |= kForcedIdent;
  } else {
    kw = LookupKeyword(
        std::string_view(reinterpret_cast<const char*>(s_ + begin), end - begin));
  }
  if (At(end) == '(') flags |= kParenFollows;
  Emit(TokenType::kWord, begin, end, flags, kw);
  qualifier_end_ = end;
}

inline size_t Lexer::IdentRunEnd(size_t from) const {
  while (from < n_ && IsIdentChar(s_[from])) ++from;
  return from;
}

// The first index at or after `k` holding `a` or `b`; n_ when there is none. Quoted texts
// make up most of the bytes of data-heavy statements, so this runs 16 bytes at a time.
[[gnu::always_inline]] inline size_t Lexer::FindEither(size_t k, unsigned char a, unsigned char b) const {
#ifdef __SSE2__
  // Each pass compares 16 bytes against both targets and takes the lowest set mask bit as the
  // first hit; it runs only while a whole block lies in the text, and the byte loop below finishes
  // the tail.
  const __m128i va = _mm_set1_epi8(static_cast<char>(a));
  const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
  while (k + 16 <= n_) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s_ + k));
    int mask = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb)));
    if (mask != 0) return k + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    k += 16;
  }
#endif
  while (k < n_ && s_[k] != a && s_[k] != b) ++k;
  return k;
}

// Scans a quoted text from the opening quote at `at`; returns the index past the closing
// quote, or n_ + 1 when it is never closed.
[[gnu::always_inline]] inline size_t Lexer::ScanQuoted(size_t at, unsigned char quote, bool backslash_escapes, bool* doubled) const {
  // A doubled quote is an escaped quote and a backslash skips the byte after it; a backslash in
  // the last byte leaves k at n_ + 1. n_ + 1 marks an unclosed text because a closed one can end
  // exactly at n_.
  size_t k = at + 1;
  while (k < n_) {
    k = FindEither(k, quote, backslash_escapes ? '\\' : quote);
    if (k >= n_) break;
    unsigned char c = s_[k];
    if (c == quote) {
      if (k + 1 < n_ && s_[k + 1] == quote) {
        if (doubled) *doubled = true;
        k += 2;
        continue;
      }
      return k + 1;
    }
    if (c == '\\' && backslash_escapes) {
      k += 2;
      continue;
    }
    ++k;
  }
  return n_ + 1;
}

[[gnu::always_inline]] inline bool Lexer::LexString(size_t begin, size_t quote_at, TokenType type) {
  // quote_at differs from begin for N'..', so the token keeps the N prefix.
  size_t end = ScanQuoted(quote_at, s_[quote_at], true, nullptr);
  if (end > n_) return Error(begin, LexError::kUnclosedQuote);
  Emit(type, begin, end);
  i_ = end;
  return true;
}

// X'..' and B'..': the digits must all be valid, and hex ones come in pairs.
inline bool Lexer::LexQuotedNumber(size_t begin, bool hex) {
  // No escapes are read here; X'' and B'' pass with zero digits, while X'123' fails on its odd
  // count.
  size_t k = begin + 2;
  while (k < n_ && s_[k] != '\'') {
    if (hex ? !IsHexDigit(s_[k]) : (s_[k] != '0' && s_[k] != '1')) return Error(begin, LexError::kMalformedLiteral);
    ++k;
  }
  if (k >= n_) return Error(begin, LexError::kUnclosedQuote);
  if (hex && (k - begin - 2) % 2 != 0) return Error(begin, LexError::kMalformedLiteral);
  Emit(hex ? TokenType::kHexNumber : TokenType::kBitNumber, begin, k + 1);
  i_ = k + 1;
  return true;
}

// At a digit, or at '.' followed by a digit.
inline bool Lexer::LexNumber(size_t begin) {
  size_t k = begin;
  // Only a lower-case x or b makes a prefixed number, so '0X1F' becomes a word; '0x' with no
  // digits, or '0x1G', is also lexed as one word.
  if (s_[k] == '0' && (At(k + 1) == 'x' || At(k + 1) == 'b')) {
    bool hex = s_[k + 1] == 'x';
    size_t d = k + 2;
    while (d < n_ && (hex ? IsHexDigit(s_[d]) : (s_[d] == '0' || s_[d] == '1'))) ++d;
    if (d > k + 2 && !IsIdentChar(At(d))) {
      Emit(hex ? TokenType::kHexNumber : TokenType::kBitNumber, begin, d);
      i_ = d;
      return true;
    }
    size_t end = IdentRunEnd(begin);
    LexWord(begin, end);
    i_ = end;
    return true;
  }
  while (k < n_ && IsDigit(s_[k])) ++k;
  bool decimal = false;
  if (At(k) == '.') {
    decimal = true;
    ++k;
    while (k < n_ && IsDigit(s_[k])) ++k;
  }
  if (At(k) == 'e' || At(k) == 'E') {
    size_t e = k + 1;
    if (At(e) == '+' || At(e) == '-') ++e;
    if (IsDigit(At(e))) {
      while (e < n_ && IsDigit(s_[e])) ++e;
      Emit(TokenType::kFloat, begin, e);
      i_ = e;
      return true;
    }
    // '1.5e' is an error, but without a point the run becomes a word; in '1e+' the word is '1e'
    // and '+' follows as its own token.
    if (decimal) return Error(begin, LexError::kMalformedLiteral);
    // "1e", "1ex": a word that starts with digits.
    size_t end = IdentRunEnd(begin);
    LexWord(begin, end);
    i_ = end;
    return true;
  }
  // '123abc' is one word; after a decimal part, as in '1.5abc', the number ends and the letters
  // start a new word.
  if (!decimal && IsIdentChar(At(k))) {
    size_t end = IdentRunEnd(begin);
    LexWord(begin, end);
    i_ = end;
    return true;
  }
  Emit(decimal ? TokenType::kDecimal : TokenType::kInteger, begin, k);
  i_ = k;
  return true;
}

inline bool Lexer::LexToken() {
  size_t b = i_;
  unsigned char c = s_[b];
  unsigned char next = At(b + 1);
  if (IsIdentChar(c)) {
    if (next == '\'') {
      if (c == 'x' || c == 'X') return LexQuotedNumber(b, true);
      if (c == 'b' || c == 'B') return LexQuotedNumber(b, false);
      if (c == 'n' || c == 'N') return LexString(b, b + 1, TokenType::kNationalString);
    }
    // A digit right after a qualifying dot begins a name, as '5col' in 't.5col'.
    if (IsDigit(c) && !PrecededByQualifyingDot(b)) return LexNumber(b);
    size_t end = IdentRunEnd(b);
    LexWord(b, end);
    i_ = end;
    return true;
  }
  switch (c) {
    case '\'':
    case '"':
      return LexString(b, b, TokenType::kString);
    case '`': {
      bool doubled = false;
      size_t end = ScanQuoted(b, '`', false, &doubled);
      if (end > n_) return Error(b, LexError::kUnclosedQuote);
      uint8_t flags = doubled ? kHasEscapes : 0;
      if (At(end) == '(') flags |= kParenFollows;
      Emit(TokenType::kQuotedIdent, b, end, flags);
      i_ = end;
      qualifier_end_ = i_;  // a '.' right after it qualifies it
      return true;
    }
    case '.':
      // A dot right after a name qualifies it; otherwise a digit after it starts a number. So
      // 't.5' is t, dot, then a word, while ' .5' is a decimal.
      if (qualifier_end_ == b) {
        qualifying_dot_end_ = b + 1;
      } else if (IsDigit(next)) {
        return LexNumber(b);
      }
      dot_end_ = b + 1;
      return Single(TokenType::kDot);
    case '@':
      if (next == '@') return Fixed(TokenType::kSysVarAt, 2);
      // Quoted names keep backslash escapes except in back-quotes; an unquoted name may hold dots,
      // as in '@a.b'; a bare '@' becomes kAt.
      if (next == '\'' || next == '"' || next == '`') {
        size_t end = ScanQuoted(b + 1, next, next != '`', nullptr);
        if (end > n_) return Error(b, LexError::kUnclosedQuote);
        Emit(TokenType::kUserVar, b, end);
        i_ = end;
        return true;
      } else {
        size_t end = b + 1;
        while (end < n_ && (IsIdentChar(s_[end]) || s_[end] == '.')) ++end;
        if (end > b + 1) {
          Emit(TokenType::kUserVar, b, end);
          i_ = end;
          return true;
        }
      }
      return Single(TokenType::kAt);
    case '(': return Single(TokenType::kLParen);
    case ')': return Single(TokenType::kRParen);
    case ',': return Single(TokenType::kComma);
    case ';':
      // The index counts across all Append calls: with 3 tokens from earlier calls and 2 from this
      // one, the ';' gets index 5.
      if (first_semicolon_ == kNone) first_semicolon_ = made_ + (out_->size() - append_start_);
      return Single(TokenType::kSemicolon);
    case '{': return Single(TokenType::kLBrace);
    case '}': return Single(TokenType::kRBrace);
    case '=': return Single(TokenType::kEq);
    case '~': return Single(TokenType::kTilde);
    case '^': return Single(TokenType::kCaret);
    case '+': return Single(TokenType::kPlus);
    case '*': return Single(TokenType::kStar);
    case '/': return Single(TokenType::kSlash);
    case '%': return Single(TokenType::kPercent);
    case '?': return Single(TokenType::kParamMarker);
    case '<':
      // Longest operator first: '<=>' is tested before '<='.
      if (next == '=' && At(b + 2) == '>') return Fixed(TokenType::kNullSafeEq, 3);
      if (next == '=') return Fixed(TokenType::kLe, 2);
      if (next == '>') return Fixed(TokenType::kNe, 2);
      if (next == '<') return Fixed(TokenType::kShiftLeft, 2);
      return Single(TokenType::kLt);
    case '>':
      if (next == '=') return Fixed(TokenType::kGe, 2);
      if (next == '>') return Fixed(TokenType::kShiftRight, 2);
      return Single(TokenType::kGt);
    case '!':
      if (next == '=') return Fixed(TokenType::kNe, 2);
      return Single(TokenType::kBang);
    case '&':
      if (next == '&') return Fixed(TokenType::kAndAnd, 2);
      return Single(TokenType::kAmp);
    case '|':
      if (next == '|') return Fixed(TokenType::kOrOr, 2);
      return Single(TokenType::kPipe);
    case ':':
      if (next == '=') return Fixed(TokenType::kAssign, 2);
      return Single(TokenType::kColon);
    case '-':
      // '--' comments were taken out earlier, so here '-' is only minus or an arrow.
      if (next == '>' && At(b + 2) == '>') return Fixed(TokenType::kDoubleArrow, 3);
      if (next == '>') return Fixed(TokenType::kArrow, 2);
      return Single(TokenType::kMinus);
    default:
      return Single(TokenType::kStrayChar);
  }
}

LexResult Tokenize(std::string_view sql, std::vector<Token>& tokens) {
  tokens.clear();
  Lexer lexer;
  // Append is called for 65536 tokens at a time until done; a lexical error shows only as the last
  // token's kError.
  lexer.Reset(sql);
  while (!lexer.done()) lexer.Append(tokens, size_t{1} << 16);
  return LexResult{lexer.saw_plain_comment()};
}

}  // namespace quillon::sql
