// Expressions: MySQL's operator precedence, literals, and every function with its own syntax.
#include <algorithm>
#include <array>

#include "sql/ascii.h"
#include "sql/parser_impl.h"

namespace quillon::sql {
namespace {

// Binding strength of a binary operator inside a bit expression; 0 for none.
int BinaryPrecedence(const Token& t) {
  // Higher numbers bind tighter, and BitExpr climbs these levels. For example, in `a | b + c * d`,
  // `*` (5) groups before `+` (4), which groups before `|` (1). DIV and MOD arrive as word tokens,
  // so they are matched by keyword and share level 5 with `*`, `/` and `%`.
  switch (t.type) {
    case TokenType::kPipe: return 1;
    case TokenType::kAmp: return 2;
    case TokenType::kShiftLeft:
    case TokenType::kShiftRight: return 3;
    case TokenType::kPlus:
    case TokenType::kMinus: return 4;
    case TokenType::kStar:
    case TokenType::kSlash:
    case TokenType::kPercent: return 5;
    case TokenType::kCaret: return 6;
    case TokenType::kWord:
      if (t.keyword == Kw::kDiv || t.keyword == Kw::kMod) return 5;
      return 0;
    default: return 0;
  }
}

// These are the names IsCharsetIntroducer accepts after the leading underscore. They are compared
// case-insensitively, so the entries only need to be lower case.
constexpr std::array kCharsetNames = {
    "armscii8", "ascii",   "big5",   "binary",  "cp1250",  "cp1251",   "cp1256", "cp1257",
    "cp850",    "cp852",   "cp866",  "cp932",   "dec8",    "eucjpms",  "euckr",  "gb18030",
    "gb2312",   "gbk",     "geostd8", "greek",  "hebrew",  "hp8",      "keybcs2", "koi8r",
    "koi8u",    "latin1",  "latin2", "latin5",  "latin7",  "macce",    "macroman", "sjis",
    "swe7",     "tis620",  "ucs2",   "ujis",    "utf16",   "utf16le",  "utf32",  "utf8",
    "utf8mb3",  "utf8mb4"};

// The size check rejects a bare "_" before any comparison is made. For "_UTF8MB4", the underscore
// is dropped and "UTF8MB4" is matched against "utf8mb4" by a linear scan of the table.
bool IsCharsetIntroducer(std::string_view word) {
  if (word.size() < 2 || word[0] != '_') return false;
  word.remove_prefix(1);
  for (std::string_view name : kCharsetNames) {
    if (EqualsIgnoringAsciiCase(word, name)) return true;
  }
  return false;
}

// Accepts the single units and the compound units such as DAY_HOUR. This set is used after
// `INTERVAL expr` and by EXTRACT. TimestampUnit has its own list, which adds SQL_TSI_ forms and
// has no compound units.
bool IsIntervalUnitKeyword(Kw kw) {
  switch (kw) {
    case Kw::kMicrosecond: case Kw::kSecond: case Kw::kMinute: case Kw::kHour: case Kw::kDay:
    case Kw::kWeek: case Kw::kMonth: case Kw::kQuarter: case Kw::kYear:
    case Kw::kSecondMicrosecond: case Kw::kMinuteMicrosecond: case Kw::kMinuteSecond:
    case Kw::kHourMicrosecond: case Kw::kHourSecond: case Kw::kHourMinute:
    case Kw::kDayMicrosecond: case Kw::kDaySecond: case Kw::kDayMinute: case Kw::kDayHour:
    case Kw::kYearMonth:
      return true;
    default:
      return false;
  }
}

// Keywords that also name a function taking an ordinary argument list.
bool IsKeywordFunction(Kw kw) {
  // Primary consults this only when '(' follows the keyword, and then parses the arguments with
  // CallArgs(false), so no aliases are allowed. Literal runs first, so DATE 'text' is already
  // consumed as a typed literal before this list is reached.
  switch (kw) {
    case Kw::kDate: case Kw::kDay: case Kw::kHour: case Kw::kMinute: case Kw::kMonth:
    case Kw::kSecond: case Kw::kTime: case Kw::kYear: case Kw::kTimestamp: case Kw::kLeft:
    case Kw::kRight: case Kw::kInsert: case Kw::kIf: case Kw::kAscii: case Kw::kCharset:
    case Kw::kCollation: case Kw::kCoalesce: case Kw::kDatabase: case Kw::kSchema:
    case Kw::kFormat: case Kw::kMicrosecond: case Kw::kMod: case Kw::kQuarter:
    case Kw::kRepeat: case Kw::kReplace: case Kw::kReverse: case Kw::kRowCount:
    case Kw::kTruncate: case Kw::kWeek: case Kw::kPoint: case Kw::kLinestring:
    case Kw::kPolygon: case Kw::kMultipoint: case Kw::kMultilinestring: case Kw::kMultipolygon:
    case Kw::kGeometrycollection: case Kw::kGeomcollection: case Kw::kUser:
      return true;
    default:
      return false;
  }
}

}  // namespace

// expr: xor_expr {{OR | ||} xor_expr}...
bool Grammar::Expr() {
  // If the guard reports it was not entered, the parse fails at once. Expr, ExprNot and Simple are
  // the recursion points that pass through such a guard.
  NestingGuard nesting(*this);
  if (!nesting.entered()) return false;
  bool ok = ExprXor();
  // OR and `||` are treated alike. The loop only advances pos_ and builds nothing, so the chain is
  // accepted left to right.
  while (ok && (Is(Kw::kOr) || IsType(TokenType::kOrOr))) {
    ++pos_;
    ok = ExprXor();
  }
  return ok;
}

// and_expr {XOR and_expr}...
bool Grammar::ExprXor() {
  // XOR sits between OR and AND. The levels from loosest to tightest are OR, XOR, AND, NOT.
  if (!ExprAnd()) return false;
  while (Accept(Kw::kXor)) {
    if (!ExprAnd()) return false;
  }
  return true;
}

// not_expr {{AND | &&} not_expr}...
bool Grammar::ExprAnd() {
  if (!ExprNot()) return false;
  // `AND` and `&&` are accepted alike. An AND already consumed inside BETWEEN ... AND never
  // reaches this loop.
  while (Is(Kw::kAnd) || IsType(TokenType::kAndAnd)) {
    ++pos_;
    if (!ExprNot()) return false;
  }
  return true;
}

// NOT not_expr | is_expr
bool Grammar::ExprNot() {
  // A chain like `NOT NOT x` recurses once per NOT, so each level takes its own nesting guard.
  if (Is(Kw::kNot)) {
    ++pos_;
    NestingGuard nesting(*this);
    if (!nesting.entered()) return false;
    return ExprNot();
  }
  return BoolIs();
}

// bool_primary {IS [NOT] {TRUE | FALSE | UNKNOWN}}...
bool Grammar::BoolIs() {
  if (!BoolPrimary()) return false;
  while (Is(Kw::kIs)) {
    // `k` is the offset of the truth keyword: 1 for `IS TRUE` and 2 for `IS NOT TRUE`. The token
    // count consumed is therefore k + 1 (2 or 3). IS [NOT] NULL is taken earlier by BoolPrimary,
    // so an IS reaching this loop is followed by something else.
    size_t k = Is(Kw::kNot, 1) ? 2 : 1;
    if (Is(Kw::kTrue, k) || Is(Kw::kFalse, k) || Is(Kw::kUnknown, k)) {
      pos_ += k + 1;
    } else {
      return Fail("expected TRUE, FALSE, UNKNOWN or NULL");
    }
  }
  return true;
}

// Whether the token is a comparison: = <=> < <= > >= <> !=
bool Grammar::IsCmpOp() const {
  // Only the current token is examined; the token after it is never consulted.
  switch (PeekType()) {
    case TokenType::kEq: case TokenType::kNullSafeEq: case TokenType::kLt: case TokenType::kLe:
    case TokenType::kGt: case TokenType::kGe: case TokenType::kNe:
      return true;
    default:
      return false;
  }
}

// predicate {IS [NOT] NULL | cmp predicate | cmp {ALL | ANY | SOME} subquery}...
bool Grammar::BoolPrimary() {
  if (!Predicate()) return false;
  while (true) {
    // IS [NOT] NULL is consumed here so that it can be followed by further comparisons. Any other
    // IS returns control to BoolIs, which handles the truth-value forms.
    if (Is(Kw::kIs)) {
      if (Is(Kw::kNull, 1)) {
        pos_ += 2;
        continue;
      }
      if (Is(Kw::kNot, 1) && Is(Kw::kNull, 2)) {
        pos_ += 3;
        continue;
      }
      return true;
    }
    if (!IsCmpOp()) return true;
    // The quantified form needs '(' two tokens on. Without it, `= ANY x` falls through and ANY is
    // parsed as an ordinary operand. `pos_ += 2` skips the operator and the quantifier, leaving
    // Subquery positioned at '('.
    if ((Is(Kw::kAll, 1) || Is(Kw::kAny, 1) || Is(Kw::kSome, 1)) &&
        IsType(TokenType::kLParen, 2)) {
      pos_ += 2;
      if (!Subquery()) return false;
      continue;
    }
    // Comparisons chain left to right: `a = b < c` loops twice, each time parsing one more
    // Predicate.
    ++pos_;
    if (!Predicate()) return false;
  }
}

// bit_expr [[NOT] {IN {subquery | (exprs)} | BETWEEN a AND b | LIKE s [ESCAPE e]
//   | REGEXP s} | MEMBER [OF] (x) | SOUNDS LIKE x]
bool Grammar::Predicate() {
  // The left operand is BitExpr(1), so every arithmetic and bit operator binds tighter than IN,
  // LIKE, BETWEEN and the other predicates. NOT is consumed only when one of the five listed
  // keywords follows; otherwise it stays for the caller.
  if (!BitExpr(1)) return false;
  bool negated = false;
  if (Is(Kw::kNot) && (Is(Kw::kIn, 1) || Is(Kw::kLike, 1) || Is(Kw::kBetween, 1) ||
                       Is(Kw::kRegexp, 1) || Is(Kw::kRlike, 1))) {
    ++pos_;
    negated = true;
  }
  if (Accept(Kw::kIn)) {
    if (!IsType(TokenType::kLParen)) return Fail("expected '('");
    // The subquery is tried first from a saved mark. If it fails, the position is restored and the
    // parenthesised text is reparsed as a value list.
    if (StartsParenQuery()) {
      ParseMark m = Mark();
      if (Subquery()) return true;
      Restore(m);
    }
    return ExprListInParens();
  }
  // OF is optional, so `x MEMBER (arr)` is accepted as well as `x MEMBER OF (arr)`.
  if (!negated && Is(Kw::kMember) && (Is(Kw::kOf, 1) || IsType(TokenType::kLParen, 1))) {
    ++pos_;
    Accept(Kw::kOf);
    return ExpectType(TokenType::kLParen) && Simple() && ExpectType(TokenType::kRParen);
  }
  // The lower bound is a BitExpr so that the following AND is not consumed as a logical AND. The
  // upper bound is a full Predicate.
  if (Accept(Kw::kBetween)) return BitExpr(1) && Expect(Kw::kAnd) && Predicate();
  if (!negated && Is(Kw::kSounds) && Is(Kw::kLike, 1)) {
    pos_ += 2;
    return BitExpr(1);
  }
  // The pattern and the escape are each a single Simple operand, so a binary operator after the
  // pattern is not part of it.
  if (Accept(Kw::kLike)) {
    if (!Simple()) return false;
    if (Accept(Kw::kEscape)) return Simple();
    return true;
  }
  if (Accept(Kw::kRegexp) || Accept(Kw::kRlike)) return BitExpr(1);
  if (negated) return Fail("unexpected NOT");
  return true;
}

// simple {op simple}... with operators of precedence `min_prec` or higher;
//   {+ | -} INTERVAL expr unit included
bool Grammar::BitExpr(int min_prec) {
  // This is precedence climbing. For `1 + 2 * 3 | 4`: after 1, `+` (4) recurses with min 5; that
  // call takes `2 * 3` and stops at `|` (1 < 5). Back at the top, `|` (1 ≥ 1) recurses with min 2
  // for 4. Recursing with prec + 1 makes operators of equal level group to the left.
  if (!Simple()) return false;
  while (true) {
    int prec = BinaryPrecedence(Peek());
    if (prec == 0 || prec < min_prec) return true;
    // `+ INTERVAL expr unit` is tried from a mark. If the expression or the unit fails, the
    // position is restored and `+` is taken as an ordinary operator, whose right operand then
    // starts at INTERVAL.
    if ((IsType(TokenType::kPlus) || IsType(TokenType::kMinus)) && Is(Kw::kInterval, 1)) {
      ParseMark m = Mark();
      pos_ += 2;
      if (Expr() && IntervalUnit()) continue;
      Restore(m);
    }
    ++pos_;
    if (!BitExpr(prec + 1)) return false;
  }
}

// {+ | - | ~ | ! | BINARY} simple | primary, then [COLLATE c]...
bool Grammar::Simple() {
  // Unary operators and BINARY recurse into Simple, so `- - x` nests two levels.
  NestingGuard nesting(*this);
  if (!nesting.entered()) return false;
  bool ok;
  switch (PeekType()) {
    case TokenType::kPlus:
    case TokenType::kMinus:
    case TokenType::kTilde:
    case TokenType::kBang:
      ++pos_;
      ok = Simple();
      break;
    default:
      if (Is(Kw::kBinary)) {
        ++pos_;
        ok = Simple();
      } else {
        ok = Primary();
      }
  }
  while (ok && Accept(Kw::kCollate)) ok = IdentOrText();
  return ok;
}

// 'text'... | N'text' | number | TRUE | FALSE | NULL | {DATE | TIME | TIMESTAMP} 'text'
//   | _charset 'text'
bool Grammar::Literal(bool* handled) {
  *handled = true;
  // The caller learns from `*handled` whether a literal was recognised. When it is false, nothing
  // has been consumed and the false return value means only "not a literal".
  const Token& t = Peek();
  if (IsNumber(t.type)) {
    ++pos_;
    return true;
  }
  switch (t.type) {
    case TokenType::kString:
      return TextLiteral();
    case TokenType::kNationalString:
      ++pos_;
      // Adjacent string tokens after N'...' are absorbed into the same literal.
      while (AcceptType(TokenType::kString)) {
      }
      return true;
    case TokenType::kWord:
      if (t.keyword == Kw::kTrue || t.keyword == Kw::kFalse || t.keyword == Kw::kNull) {
        ++pos_;
        return true;
      }
      // DATE, TIME and TIMESTAMP count as literal prefixes only when a string follows. Otherwise
      // Primary later tries them as function names.
      if ((t.keyword == Kw::kDate || t.keyword == Kw::kTime || t.keyword == Kw::kTimestamp) &&
          IsType(TokenType::kString, 1)) {
        pos_ += 2;
        return true;
      }
      // A charset introducer must be a non-keyword word starting with '_', followed by a string,
      // hex or bit token, and must name an entry of kCharsetNames. For a hex or bit operand, both
      // tokens are simply skipped.
      if (t.keyword == Kw::kNone && Text(t)[0] == '_' &&
          (IsType(TokenType::kString, 1) || IsType(TokenType::kHexNumber, 1) ||
           IsType(TokenType::kBitNumber, 1)) &&
          IsCharsetIntroducer(Text(t))) {
        ++pos_;
        if (IsType(TokenType::kString)) return TextLiteral();
        ++pos_;
        return true;
      }
      break;
    default:
      break;
  }
  *handled = false;
  return false;
}

// literal | ? | @var [:= expr] | @@[scope.]name | (expr, ...) | subquery | {name expr}
//   | special function | aggregate or window function | name(args) | column
bool Grammar::Primary() {
  bool handled;
  bool ok = Literal(&handled);
  if (handled) return ok;
  const Token& t = Peek();
  switch (t.type) {
    case TokenType::kParamMarker:
      // `?` is legal only while param_markers_ is set.
      if (!param_markers_) return Fail("parameter marker outside a prepared statement");
      ++pos_;
      return true;
    case TokenType::kUserVar:
      ++pos_;
      // The right side of `@v := ...` is a full Expr, so it extends as far as an expression can.
      if (AcceptType(TokenType::kAssign)) return Expr();
      return true;
    case TokenType::kSysVarAt:
      ++pos_;
      // `@@name` or `@@scope.name`: the second part is consumed only when a dot and then a word
      // follow.
      if (!AnyWord()) return false;
      if (IsType(TokenType::kDot) && IsAnyWord(1)) pos_ += 2;
      return true;
    case TokenType::kLParen:
      return ParenPrimary();
    case TokenType::kLBrace:
      ++pos_;
      // The brace form takes any word followed by one expression and the closing brace.
      return AnyWord() && Expr() && ExpectType(TokenType::kRBrace);
    case TokenType::kQuotedIdent:
      // Quoted identifiers skip every keyword-based function check and go straight to column or
      // call parsing.
      return ColumnOrCall();
    case TokenType::kWord:
      break;
    default:
      return Fail("expected an expression");
  }
  // The order matters for words: syntax-specific functions first, then aggregates and window
  // functions, then keywords taking plain arguments, and plain names last. ColumnOrCall rejects
  // most keywords before '(', so every keyword function must be caught earlier.
  ok = SpecialFunction(&handled);
  if (handled) return ok;
  ok = AggregateOrWindow(&handled);
  if (handled) return ok;
  if (t.keyword != Kw::kNone && IsKeywordFunction(t.keyword) && IsType(TokenType::kLParen, 1)) {
    ++pos_;
    return CallArgs(false);
  }
  return ColumnOrCall();
}

// Whether a query begins `ahead` tokens on: SELECT, WITH, TABLE or VALUES ROW.
bool Grammar::StartsQuery(size_t ahead) const {
  // VALUES counts as a query start only when ROW follows, so `VALUES(col)` stays a function call.
  return Is(Kw::kSelect, ahead) || Is(Kw::kWith, ahead) || Is(Kw::kTable, ahead) ||
         (Is(Kw::kValues, ahead) && Is(Kw::kRow, ahead + 1));
}

// Whether '('... then a query begins here.
bool Grammar::StartsParenQuery() const {
  // Leading parentheses are counted so that `((SELECT ...` is recognised: k = 2 and
  // StartsQuery(2). The requirement k > 0 ensures that a bare SELECT is not reported.
  size_t k = 0;
  while (IsType(TokenType::kLParen, k)) ++k;
  return k > 0 && StartsQuery(k);
}

// subquery | '(' expr, ... ')'
bool Grammar::ParenPrimary() {
  if (StartsParenQuery()) {
    ParseMark m = Mark();
    if (Subquery()) return true;
    Restore(m);
  }
  // This is the fallback when no subquery is parsed: `(a)` as a grouped expression or `(a, b)` as
  // a row.
  return ExprListInParens();
}

// expr, ...
bool Grammar::ExprList() {
  return CommaList([&] { return Expr(); });
}

// '(' expr, ... ')'
bool Grammar::ExprListInParens() {
  return ExpectType(TokenType::kLParen) && ExprList() && ExpectType(TokenType::kRParen);
}

// name(args) | db.name(args) | col [. col [. col]] [{-> | ->>} 'path']
bool Grammar::ColumnOrCall() {
  const Token& first = Peek();
  // `first` refers to the name token, which is read after pos_ has moved past it.
  if (!IsIdent()) return Fail("expected an expression");
  ++pos_;
  if (IsType(TokenType::kLParen)) {
    // A plain name call gets aliased arguments (CallArgs(true)). A keyword may name a call here
    // only when its class is kFunctionOnly.
    bool keyword = first.type == TokenType::kWord && first.keyword != Kw::kNone &&
                   ClassOf(first.keyword) != KeywordClass::kFunctionOnly;
    if (keyword) return Fail("a keyword cannot name a function");
    return CallArgs(true);
  }
  // For `db.fn(...)` the arguments take no aliases. Column references stop at three parts, as in
  // `db.tbl.col`.
  if (IsType(TokenType::kDot) && IsIdent(1)) {
    pos_ += 2;
    if (IsType(TokenType::kLParen)) return CallArgs(false);
    if (IsType(TokenType::kDot) && IsIdent(1)) pos_ += 2;
  }
  // JSON `->` and `->>` accept only a string token as the path.
  if (IsType(TokenType::kArrow) || IsType(TokenType::kDoubleArrow)) {
    ++pos_;
    return ExpectType(TokenType::kString);
  }
  return true;
}

// '(' [expr [AS alias], ...] ')', the aliases only where `aliases`
bool Grammar::CallArgs(bool aliases) {
  if (!ExpectType(TokenType::kLParen)) return false;
  // An empty argument list `()` is accepted before any expression is required.
  if (AcceptType(TokenType::kRParen)) return true;
  if (!CommaList([&] {
    if (!Expr()) return false;
    if (aliases && !Alias(false)) return false;
    return true;
  })) {
    return false;
  }
  return ExpectType(TokenType::kRParen);
}

// MICROSECOND | SECOND | ... | YEAR_MONTH
bool Grammar::IntervalUnit() {
  // Both the token type and the keyword are checked before the unit is consumed.
  if (PeekType() == TokenType::kWord && IsIntervalUnitKeyword(Peek().keyword)) {
    ++pos_;
    return true;
  }
  return Fail("expected an interval unit");
}

// MICROSECOND | SECOND | MINUTE | HOUR | DAY | WEEK | MONTH | QUARTER | YEAR
bool Grammar::TimestampUnit() {
  // The keyword is switched on first and the token type is confirmed inside the case.
  switch (Peek().keyword) {
    case Kw::kMicrosecond: case Kw::kSecond: case Kw::kMinute: case Kw::kHour: case Kw::kDay:
    case Kw::kWeek: case Kw::kMonth: case Kw::kQuarter: case Kw::kYear:
    case Kw::kSqlTsiSecond: case Kw::kSqlTsiMinute: case Kw::kSqlTsiHour: case Kw::kSqlTsiDay:
    case Kw::kSqlTsiWeek: case Kw::kSqlTsiMonth: case Kw::kSqlTsiQuarter: case Kw::kSqlTsiYear:
      if (PeekType() == TokenType::kWord) {
        ++pos_;
        return true;
      }
      break;
    default:
      break;
  }
  return Fail("expected a time unit");
}

// BINARY | name | 'name'
bool Grammar::CharsetName() {
  if (Accept(Kw::kBinary)) return true;
  return IdentOrText();
}

// [ASCII | UNICODE | BYTE | BINARY ... | {CHARACTER SET | CHARSET} cs [BINARY]]
bool Grammar::CharsetSpec() {
  // The lambda returns true without consuming anything when neither CHARACTER SET nor CHARSET is
  // present, so `BINARY` alone is a complete specification.
  auto charset_clause = [&] {
    if (Is(Kw::kCharacter) && Is(Kw::kSet, 1)) {
      pos_ += 2;
      return CharsetName();
    }
    if (Accept(Kw::kCharset)) return CharsetName();
    return true;
  };
  // ASCII and UNICODE may be followed by BINARY; BYTE stands alone.
  if (Accept(Kw::kAscii) || Accept(Kw::kUnicode)) {
    Accept(Kw::kBinary);
    return true;
  }
  if (Accept(Kw::kByte)) return true;
  if (Accept(Kw::kBinary)) {
    if (Accept(Kw::kAscii) || Accept(Kw::kUnicode)) return true;
    return charset_clause();
  }
  // When the charset clause comes first, a trailing BINARY is optional.
  if ((Is(Kw::kCharacter) && Is(Kw::kSet, 1)) || Is(Kw::kCharset)) {
    if (!charset_clause()) return false;
    Accept(Kw::kBinary);
  }
  return true;
}

// BINARY [(n)] | CHAR [(n)] [charset] | SIGNED | UNSIGNED | DATE | TIME [(n)]
//   | DATETIME [(n)] | DECIMAL [(m [, d])] | JSON | REAL | DOUBLE | FLOAT [(n)] | YEAR | spatial
bool Grammar::CastType() {
  if (Accept(Kw::kBinary)) return OptionalLength(false);
  // CHAR, and CHARACTER used the same way, may carry a length and then a charset specification.
  // The NCHAR forms take only a length.
  if (Accept(Kw::kChar) || Accept(Kw::kCharacter)) return OptionalLength(false) && CharsetSpec();
  if (Accept(Kw::kNchar)) return OptionalLength(false);
  if (Is(Kw::kNational) && (Is(Kw::kChar, 1) || Is(Kw::kCharacter, 1))) {
    pos_ += 2;
    return OptionalLength(false);
  }
  if (Accept(Kw::kSigned) || Accept(Kw::kUnsigned)) {
    // INT or INTEGER after SIGNED or UNSIGNED is optional, and at most one of them is consumed.
    if (!Accept(Kw::kInt)) Accept(Kw::kInteger);
    return true;
  }
  if (Accept(Kw::kDate) || Accept(Kw::kYear) || Accept(Kw::kJson) || Accept(Kw::kReal)) return true;
  if (Accept(Kw::kTime) || Accept(Kw::kDatetime)) return OptionalLength(false);
  // OptionalLength(true) is used for DECIMAL and DEC only, allowing the two-number `(m, d)` form.
  if (Accept(Kw::kDecimal) || Accept(Kw::kDec)) return OptionalLength(true);
  if (Accept(Kw::kDouble)) {
    Accept(Kw::kPrecision);
    return true;
  }
  if (Accept(Kw::kFloat)) return OptionalLength(false);
  if (Accept(Kw::kPoint) || Accept(Kw::kLinestring) || Accept(Kw::kPolygon) || Accept(Kw::kMultipoint) ||
      Accept(Kw::kMultilinestring) || Accept(Kw::kMultipolygon) || Accept(Kw::kGeometrycollection) ||
      Accept(Kw::kGeomcollection)) {
    return true;
  }
  return Fail("expected a type for CAST or CONVERT");
}

// [{NULL | ERROR | DEFAULT value} ON {EMPTY | ERROR}]...  (at most two)
bool Grammar::JsonOnEmptyOrError() {
  // At most two clauses are read, and neither their order nor any repetition is checked. For
  // example, `NULL ON EMPTY ERROR ON ERROR` uses both passes.
  for (int i = 0; i < 2; ++i) {
    ParseMark m = Mark();
    bool took = false;
    if (Accept(Kw::kNull) || Accept(Kw::kError)) {
      took = true;
    } else if (Accept(Kw::kDefault)) {
      if (!Simple()) return false;
      took = true;
    }
    // If no NULL, ERROR or DEFAULT starts the clause, the optional part is over and nothing has
    // been consumed.
    if (!took) return true;
    if (!Expect(Kw::kOn)) return false;
    if (!Accept(Kw::kEmpty) && !Accept(Kw::kError)) {
      // The position returns to the clause start before the failure is reported.
      Restore(m);
      return Fail("expected EMPTY or ERROR");
    }
  }
  return true;
}

// Function-like syntax that ordinary calls do not have. A name that is a keyword only
// before '(' is tried first, then keywords that read this way wherever they stand.
bool Grammar::SpecialFunction(bool* handled) {
  const Token t = Peek();
  // A function-only keyword is tried only when its token carries kParenFollows. If that path does
  // not handle it, the keyword still gets a chance as a keyword function, told whether '(' comes
  // next.
  if (ClassOf(t.keyword) == KeywordClass::kFunctionOnly && (t.flags & kParenFollows)) {
    bool ok = FunctionOnlyCall(t.keyword, handled);
    if (*handled) return ok;
  }
  return KeywordFunction(t.keyword, IsType(TokenType::kLParen, 1), handled);
}

// name '(' of a call already recognised
void Grammar::SkipNameAndParen() { pos_ += 2; }

// ')'
bool Grammar::CloseParen() { return ExpectType(TokenType::kRParen); }

// ['(' [n] ')']
bool Grammar::OptionalPrecision() {
  // All of nothing, `()` and `(n)` are accepted.
  if (!AcceptType(TokenType::kLParen)) return true;
  if (AcceptType(TokenType::kRParen)) return true;
  return Integer() && CloseParen();
}

// CAST(expr [AT TIME ZONE [INTERVAL] str] AS type [ARRAY]), EXTRACT(unit FROM expr),
// POSITION(x IN y), SUBSTRING(s {FROM p [FOR n] | , p [, n]}), TRIM([BOTH|LEADING|TRAILING]
// [x] FROM y), DATE_ADD(d, INTERVAL e unit), ADDDATE(d, {INTERVAL e unit | n}), CURDATE(),
// NOW([n]), SESSION_USER(), ...: names that are keywords only right before '('
bool Grammar::FunctionOnlyCall(Kw kw, bool* handled) {
  *handled = true;
  switch (kw) {
    case Kw::kCast:
      SkipNameAndParen();
      if (!Expr()) return false;
      // The AT TIME ZONE form allows an optional INTERVAL before the zone text and requires `AS
      // DATETIME` with an optional precision. ARRAY is not allowed in this form.
      if (Accept(Kw::kAt)) {
        if (!Expect(Kw::kTime) || !Expect(Kw::kZone)) return false;
        Accept(Kw::kInterval);
        if (!TextLiteral() || !Expect(Kw::kAs) || !Expect(Kw::kDatetime)) return false;
        return OptionalPrecision() && CloseParen();
      }
      if (!Expect(Kw::kAs) || !CastType()) return false;
      Accept(Kw::kArray);
      return CloseParen();
    case Kw::kExtract:
      SkipNameAndParen();
      // EXTRACT uses IntervalUnit, so compound units such as DAY_HOUR are accepted.
      return IntervalUnit() && Expect(Kw::kFrom) && Expr() && CloseParen();
    case Kw::kPosition:
      SkipNameAndParen();
      // The needle is a BitExpr so that its IN is read as POSITION's separator and not as an IN
      // predicate.
      return BitExpr(1) && Expect(Kw::kIn) && Expr() && CloseParen();
    case Kw::kSubstring:
    case Kw::kSubstr:
    case Kw::kMid:
      SkipNameAndParen();
      if (!Expr()) return false;
      // Both `SUBSTRING(s FROM p [FOR n])` and `SUBSTRING(s, p [, n])` are accepted.
      if (Accept(Kw::kFrom)) {
        if (!Expr()) return false;
        if (Accept(Kw::kFor) && !Expr()) return false;
        return CloseParen();
      }
      if (!ExpectType(TokenType::kComma) || !Expr()) return false;
      if (AcceptType(TokenType::kComma) && !Expr()) return false;
      return CloseParen();
    case Kw::kTrim:
      SkipNameAndParen();
      // With BOTH, LEADING or TRAILING, the remove-string may be omitted, as in `TRIM(LEADING FROM
      // s)`. Without a mode, the forms are `TRIM(s)` and `TRIM(x FROM s)`.
      if (Accept(Kw::kBoth) || Accept(Kw::kLeading) || Accept(Kw::kTrailing)) {
        if (Accept(Kw::kFrom)) return Expr() && CloseParen();
        return Expr() && Expect(Kw::kFrom) && Expr() && CloseParen();
      }
      if (!Expr()) return false;
      if (Accept(Kw::kFrom) && !Expr()) return false;
      return CloseParen();
    case Kw::kDateAdd:
    case Kw::kDateSub:
      SkipNameAndParen();
      // DATE_ADD and DATE_SUB require the INTERVAL keyword; ADDDATE and SUBDATE also allow a bare
      // number.
      return Expr() && ExpectType(TokenType::kComma) && Expect(Kw::kInterval) && Expr() &&
             IntervalUnit() && CloseParen();
    case Kw::kAdddate:
    case Kw::kSubdate:
      SkipNameAndParen();
      if (!Expr() || !ExpectType(TokenType::kComma)) return false;
      // The interval form is tried from a mark. On failure, the second argument is reparsed as an
      // ordinary expression, as in `ADDDATE(d, 3)`.
      if (Is(Kw::kInterval)) {
        ParseMark m = Mark();
        ++pos_;
        if (Expr() && IntervalUnit() && CloseParen()) return true;
        Restore(m);
      }
      return Expr() && CloseParen();
    case Kw::kCurdate:
      SkipNameAndParen();
      return CloseParen();
    case Kw::kCurtime:
    case Kw::kNow:
    case Kw::kSysdate:
      SkipNameAndParen();
      // These accept an empty list or a single integer precision.
      if (AcceptType(TokenType::kRParen)) return true;
      return Integer() && CloseParen();
    case Kw::kSessionUser:
    case Kw::kSystemUser:
      SkipNameAndParen();
      return CloseParen();
    default:
      break;
  }
  *handled = false;
  return false;
}

// CONVERT(expr {USING cs | , type}), TIMESTAMPADD(unit, a, b), GET_FORMAT(kind, expr),
// CHAR(exprs [USING cs]), WEIGHT_STRING(...), JSON_VALUE(...), CURRENT_USER[()],
// CURRENT_TIMESTAMP[(n)], MATCH ... AGAINST, EXISTS subquery, ROW(a, b, ...), CASE,
// INTERVAL(n, a, ...) or INTERVAL expr unit + x, DEFAULT(col), VALUES(col)
bool Grammar::KeywordFunction(Kw kw, bool call, bool* handled) {
  *handled = true;
  switch (kw) {
    case Kw::kConvert:
      // Every case guarded by `!call` leaves `*handled` false when no '(' follows, so the word can
      // still be read as a column.
      if (!call) break;
      SkipNameAndParen();
      if (!Expr()) return false;
      if (Accept(Kw::kUsing)) return CharsetName() && CloseParen();
      return ExpectType(TokenType::kComma) && CastType() && CloseParen();
    case Kw::kTimestampadd:
    case Kw::kTimestampdiff:
      if (!call) break;
      SkipNameAndParen();
      return TimestampUnit() && ExpectType(TokenType::kComma) && Expr() &&
             ExpectType(TokenType::kComma) && Expr() && CloseParen();
    case Kw::kGetFormat:
      if (!call) break;
      SkipNameAndParen();
      if (!Accept(Kw::kDate) && !Accept(Kw::kTime) && !Accept(Kw::kDatetime) && !Accept(Kw::kTimestamp)) {
        return Fail("expected DATE, TIME, DATETIME or TIMESTAMP");
      }
      return ExpectType(TokenType::kComma) && Expr() && CloseParen();
    case Kw::kChar:
      if (!call) break;
      SkipNameAndParen();
      if (!ExprList()) return false;
      if (Accept(Kw::kUsing) && !CharsetName()) return false;
      return CloseParen();
    case Kw::kWeightString:
      if (!call) break;
      SkipNameAndParen();
      if (!Expr()) return false;
      if (Accept(Kw::kAs)) {
        // The AS form is `AS CHAR(n)` or `AS BINARY(n)`, followed by the closing parenthesis of
        // the call. The comma form requires exactly three integers.
        if (!Accept(Kw::kChar) && !Expect(Kw::kBinary)) return false;
        return ExpectType(TokenType::kLParen) && Integer() && CloseParen() && CloseParen();
      }
      if (AcceptType(TokenType::kComma)) {
        return Integer() && ExpectType(TokenType::kComma) && Integer() &&
               ExpectType(TokenType::kComma) && Integer() && CloseParen();
      }
      return CloseParen();
    case Kw::kJsonValue:
      if (!call) break;
      SkipNameAndParen();
      // The document is a Simple operand, and the path must be a text literal.
      if (!Simple() || !ExpectType(TokenType::kComma) || !TextLiteral()) return false;
      if (Accept(Kw::kReturning) && !CastType()) return false;
      return JsonOnEmptyOrError() && CloseParen();
    case Kw::kCurrentUser:
    case Kw::kCurrentDate:
    case Kw::kUtcDate:
      // These names work with or without an empty `()`.
      ++pos_;
      if (AcceptType(TokenType::kLParen)) return CloseParen();
      return true;
    case Kw::kCurrentTime:
    case Kw::kUtcTime:
    case Kw::kCurrentTimestamp:
    case Kw::kLocaltime:
    case Kw::kLocaltimestamp:
    case Kw::kUtcTimestamp:
      // These names take an optional `(n)` precision, or no parentheses at all.
      ++pos_;
      return OptionalPrecision();
    case Kw::kMatch:
      // MATCH and CASE are handed over with pos_ still at the keyword, because those routines
      // expect it themselves.
      return MatchAgainst();
    case Kw::kExists:
      ++pos_;
      return Subquery();
    case Kw::kRow:
      ++pos_;
      // ROW requires at least two values: one Expr, a comma, then a list.
      return ExpectType(TokenType::kLParen) && Expr() && ExpectType(TokenType::kComma) && ExprList() &&
             CloseParen();
    case Kw::kCase:
      return CaseExpr();
    case Kw::kInterval:
      // `INTERVAL(n, a, ...)` needs at least one comma. If that parse fails, the position is
      // restored and the `INTERVAL expr unit + x` form is tried, where `INTERVAL (1) DAY + d`
      // reads `(1)` as the expression.
      if (call) {
        ParseMark m = Mark();
        SkipNameAndParen();
        if (Expr() && ExpectType(TokenType::kComma) && ExprList() && CloseParen()) return true;
        Restore(m);
      }
      ++pos_;
      return Expr() && IntervalUnit() && ExpectType(TokenType::kPlus) && Simple();
    case Kw::kDefault:
    case Kw::kValues:
      if (!call) break;
      SkipNameAndParen();
      // DEFAULT and VALUES as calls take exactly one column reference.
      if (!ColumnRef()) return false;
      return CloseParen();
    default:
      break;
  }
  *handled = false;
  return false;
}

// COUNT(*) | {COUNT | SUM | AVG | ...}([DISTINCT] ...) [OVER ...] | GROUP_CONCAT(...)
//   | window functions (ROW_NUMBER() OVER ..., LAG(...) OVER ...)
bool Grammar::AggregateOrWindow(bool* handled) {
  *handled = true;
  const Token& t = Peek();
  Kw kw = t.keyword;
  // Every form handled here needs '(' right after the name.
  if (!IsType(TokenType::kLParen, 1)) {
    *handled = false;
    return false;
  }
  // The first switch applies to function-only calls and to AVG. A COUNT or SUM token without those
  // conditions skips it and, finding no match below, is left unhandled.
  bool fn_only_call = ClassOf(kw) == KeywordClass::kFunctionOnly && (t.flags & kParenFollows);
  auto opt_over = [&] { return Is(Kw::kOver) ? OverClause() : true; };
  auto nulls = [&] {
    // RESPECT NULLS or IGNORE NULLS is consumed when present and is always optional.
    if ((Is(Kw::kRespect) || Is(Kw::kIgnore)) && Is(Kw::kNulls, 1)) pos_ += 2;
    return true;
  };
  if (fn_only_call || kw == Kw::kAvg) {
    switch (kw) {
      case Kw::kCount:
        SkipNameAndParen();
        // With DISTINCT, COUNT takes a list of expressions. Otherwise an optional ALL is followed
        // by either `*` or one expression.
        if (Accept(Kw::kDistinct) || Accept(Kw::kDistinctrow)) return ExprList() && CloseParen() && opt_over();
        Accept(Kw::kAll);
        if (AcceptType(TokenType::kStar)) return CloseParen() && opt_over();
        return Expr() && CloseParen() && opt_over();
      case Kw::kSum:
      case Kw::kMin:
      case Kw::kMax:
      case Kw::kAvg:
      case Kw::kStCollect:
        SkipNameAndParen();
        if (!Accept(Kw::kDistinct) && !Accept(Kw::kDistinctrow)) Accept(Kw::kAll);
        return Expr() && CloseParen() && opt_over();
      case Kw::kBitAnd: case Kw::kBitOr: case Kw::kBitXor: case Kw::kStd: case Kw::kStddev:
      case Kw::kStddevPop: case Kw::kStddevSamp: case Kw::kVariance: case Kw::kVarPop:
      case Kw::kVarSamp: case Kw::kJsonArrayagg:
        SkipNameAndParen();
        Accept(Kw::kAll);
        return Expr() && CloseParen() && opt_over();
      case Kw::kJsonObjectagg:
        SkipNameAndParen();
        Accept(Kw::kAll);
        if (!Expr() || !ExpectType(TokenType::kComma)) return false;
        Accept(Kw::kAll);
        return Expr() && CloseParen() && opt_over();
      // GROUP_CONCAT accepts ORDER BY and SEPARATOR but no OVER clause.
      case Kw::kGroupConcat:
        SkipNameAndParen();
        if (!Accept(Kw::kDistinct)) Accept(Kw::kDistinctrow);
        if (!ExprList()) return false;
        if (Is(Kw::kOrder) && Is(Kw::kBy, 1)) {
          pos_ += 2;
          if (!OrderList()) return false;
        }
        if (Accept(Kw::kSeparator) && !TextLiteral()) return false;
        return CloseParen();
      default:
        break;
    }
  }
  // This switch runs for any such keyword with '(' following, whatever its class. The ranking
  // functions require OVER, while GROUPING takes none.
  switch (kw) {
    case Kw::kGrouping:
      SkipNameAndParen();
      return ExprList() && CloseParen();
    case Kw::kRowNumber: case Kw::kRank: case Kw::kDenseRank: case Kw::kCumeDist:
    case Kw::kPercentRank:
      SkipNameAndParen();
      return CloseParen() && OverClause();
    case Kw::kNtile:
      SkipNameAndParen();
      return Expr() && CloseParen() && OverClause();
    case Kw::kLead:
    case Kw::kLag:
      SkipNameAndParen();
      if (!Expr()) return false;
      // LEAD and LAG take one to three arguments.
      if (AcceptType(TokenType::kComma)) {
        if (!Expr()) return false;
        if (AcceptType(TokenType::kComma) && !Expr()) return false;
      }
      return CloseParen() && nulls() && OverClause();
    case Kw::kFirstValue:
    case Kw::kLastValue:
      SkipNameAndParen();
      return Expr() && CloseParen() && nulls() && OverClause();
    case Kw::kNthValue:
      SkipNameAndParen();
      if (!Expr() || !ExpectType(TokenType::kComma) || !Simple() || !CloseParen()) return false;
      // After NTH_VALUE's parentheses, FROM must be followed by FIRST or LAST.
      if (Accept(Kw::kFrom) && !Accept(Kw::kFirst) && !Expect(Kw::kLast)) return false;
      return nulls() && OverClause();
    default:
      break;
  }
  *handled = false;
  return false;
}

// OVER {name | (window_spec)}
bool Grammar::OverClause() {
  if (!Expect(Kw::kOver)) return false;
  // OVER accepts either a window name or a parenthesised specification.
  if (IsIdent()) {
    ++pos_;
    return true;
  }
  return ExpectType(TokenType::kLParen) && WindowSpec() && ExpectType(TokenType::kRParen);
}

// UNBOUNDED {PRECEDING | FOLLOWING} | CURRENT ROW | {n | INTERVAL e unit}
//   {PRECEDING | FOLLOWING}
bool Grammar::WindowFrameBound() {
  if (Accept(Kw::kUnbounded)) {
    if (Accept(Kw::kPreceding) || Accept(Kw::kFollowing)) return true;
    return Fail("expected PRECEDING or FOLLOWING");
  }
  if (Is(Kw::kCurrent) && Is(Kw::kRow, 1)) {
    pos_ += 2;
    return true;
  }
  if (Accept(Kw::kInterval)) {
    if (!Expr() || !IntervalUnit()) return false;
  } else if (IsType(TokenType::kParamMarker) && param_markers_) {
    ++pos_;
  } else if (!Number()) {
    return false;
  }
  if (Accept(Kw::kPreceding) || Accept(Kw::kFollowing)) return true;
  return Fail("expected PRECEDING or FOLLOWING");
}

// [name] [PARTITION BY exprs] [ORDER BY order_list] [{ROWS | RANGE | GROUPS}
//   {bound | BETWEEN bound AND bound} [EXCLUDE {CURRENT ROW | GROUP | TIES | NO OTHERS}]]
bool Grammar::WindowSpec() {
  // Every part is optional, so an empty `()` specification is accepted.
  if (IsIdent()) ++pos_;
  if (Is(Kw::kPartition) && Is(Kw::kBy, 1)) {
    pos_ += 2;
    if (!ExprList()) return false;
  }
  if (Is(Kw::kOrder) && Is(Kw::kBy, 1)) {
    pos_ += 2;
    if (!OrderList()) return false;
  }
  if (Accept(Kw::kRows) || Accept(Kw::kRange) || Accept(Kw::kGroups)) {
    if (Accept(Kw::kBetween)) {
      if (!WindowFrameBound() || !Expect(Kw::kAnd) || !WindowFrameBound()) return false;
    } else if (!WindowFrameBound()) {
      return false;
    }
    // EXCLUDE takes one of CURRENT ROW, NO OTHERS, GROUP or TIES.
    if (Accept(Kw::kExclude)) {
      if (Is(Kw::kCurrent) && Is(Kw::kRow, 1)) {
        pos_ += 2;
      } else if (Is(Kw::kNo) && Is(Kw::kOthers, 1)) {
        pos_ += 2;
      } else if (!Accept(Kw::kGroup) && !Expect(Kw::kTies)) {
        return false;
      }
    }
  }
  return true;
}

// expr [ASC | DESC], ...
bool Grammar::OrderList() {
  return CommaList([&] {
    if (!Expr()) return false;
    // ASC and DESC are optional, and at most one of them is consumed.
    if (!Accept(Kw::kAsc)) Accept(Kw::kDesc);
    return true;
  });
}

// CASE [expr] {WHEN expr THEN expr}... [ELSE expr] END
bool Grammar::CaseExpr() {
  if (!Expect(Kw::kCase)) return false;
  // The operand is parsed only when WHEN does not follow CASE directly. Either way, at least one
  // WHEN branch is required.
  if (!Is(Kw::kWhen) && !Expr()) return false;
  if (!Is(Kw::kWhen)) return Fail("expected WHEN");
  while (Accept(Kw::kWhen)) {
    if (!Expr() || !Expect(Kw::kThen) || !Expr()) return false;
  }
  if (Accept(Kw::kElse) && !Expr()) return false;
  return Expect(Kw::kEnd);
}

// MATCH {cols | (cols)} AGAINST (x [IN NATURAL LANGUAGE MODE [WITH QUERY EXPANSION]
//   | IN BOOLEAN MODE | WITH QUERY EXPANSION])
bool Grammar::MatchAgainst() {
  if (!Expect(Kw::kMatch)) return false;
  // The column list may be bare or parenthesised, but a '(' that was opened must be closed.
  bool parens = AcceptType(TokenType::kLParen);
  if (!CommaList([&] { return ColumnRef(); })) return false;
  if (parens && !ExpectType(TokenType::kRParen)) return false;
  // The search value is a BitExpr so that an IN ... MODE modifier is not taken as an IN predicate.
  if (!Expect(Kw::kAgainst) || !ExpectType(TokenType::kLParen) || !BitExpr(1)) return false;
  if (Accept(Kw::kIn)) {
    if (Accept(Kw::kBoolean)) {
      if (!Expect(Kw::kMode)) return false;
    } else {
      if (!Expect(Kw::kNatural) || !Expect(Kw::kLanguage) || !Expect(Kw::kMode)) return false;
      if (Accept(Kw::kWith) && (!Expect(Kw::kQuery) || !Expect(Kw::kExpansion))) return false;
    }
  } else if (Accept(Kw::kWith)) {
    if (!Expect(Kw::kQuery) || !Expect(Kw::kExpansion)) return false;
  }
  return ExpectType(TokenType::kRParen);
}

// integer | ? (prepared text) | a variable (stored programs)
bool Grammar::LimitValue() {
  if (AcceptType(TokenType::kInteger)) return true;
  if (param_markers_ && AcceptType(TokenType::kParamMarker)) return true;
  // A bare identifier is accepted only while in_routine_ is positive.
  if (in_routine_ > 0 && IsIdent()) {
    ++pos_;
    return true;
  }
  return Fail("expected a number for LIMIT");
}

// expr | DEFAULT
bool Grammar::ExprOrDefault() {
  // DEFAULT without a following '(' is a bare keyword value. `DEFAULT(col)` goes on through Expr
  // to KeywordFunction.
  if (Is(Kw::kDefault) && !IsType(TokenType::kLParen, 1)) {
    ++pos_;
    return true;
  }
  return Expr();
}

}  // namespace quillon::sql
