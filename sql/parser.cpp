// The parser object, the statement dispatch and the grammar's shared helpers.
#include "sql/parser.h"

#include "sql/parser_impl.h"

namespace quillon::sql {

namespace {
constexpr std::string_view kDual = "dual";
}  // namespace

std::optional<TableName> NameOf(const TableExpr& expr) {
  if (expr.has_alias) return TableName{expr.alias, {}};
  if (expr.kind == TableExprKind::kTable) return TableName{expr.name, expr.qualifier};
  return std::nullopt;
}

struct Parser::Impl {
  Grammar grammar;
  Statement statement;
  std::string error;
};

Parser::Parser() : impl_(std::make_unique<Impl>()) {}
Parser::~Parser() = default;

std::string_view Parser::last_error() const { return impl_->error; }

Parser::Footprint Parser::last_footprint() const {
  return {impl_->grammar.PeakTokens(), impl_->grammar.PeakBytes()};
}

void Parser::AllowParamMarkers(bool allow) { impl_->grammar.AllowParamMarkers(allow); }

// Starts a parse of `sql` from a clean state.
void Grammar::Reset(std::string_view sql) {
  // Scratch memory that a long statement made large is given back after it.
  constexpr size_t kKeptTables = 256;
  constexpr size_t kKeptFailedSubqueries = 256;
  sql_ = sql;
  pos_ = 0;
  failed_ = false;
  err_pos_ = 0;
  err_token_ = Token{};
  err_msg_ = "";
  if (tables_.capacity() > kKeptTables) std::vector<TableExpr>().swap(tables_);
  tables_.clear();
  names_.Reset();
  kind_ = StatementKind::kOther;
  create_table_named_ = false;
  depth_ = 0;
  in_routine_ = 0;
  open_marks_ = 0;
  oldest_mark_ = 0;
  if (failed_subqueries_.capacity() > kKeptFailedSubqueries) std::vector<size_t>().swap(failed_subqueries_);
  failed_subqueries_.clear();
  window_.Reset(sql);
}

size_t Grammar::PeakBytes() const {
  return window_.peak_bytes() + names_.bytes_held() + tables_.capacity() * sizeof(TableExpr) +
         failed_subqueries_.capacity() * sizeof(size_t);
}

const Statement* Parser::Parse(std::string_view sql) {
  Grammar& grammar = impl_->grammar;
  impl_->statement = Statement{};
  impl_->error.clear();
  if (!grammar.Parse(sql)) {
    impl_->error = grammar.DescribeError();
    return nullptr;
  }
  impl_->statement.kind = grammar.kind();
  impl_->statement.tables = grammar.tables();
  return &impl_->statement;
}

// statement [';']: the kind and the tables, "dual" for a SELECT without FROM
bool Grammar::Parse(std::string_view sql) {
  Reset(sql);
  if (!ParseStatement()) return false;
  if (kind_ == StatementKind::kOther) {
    tables_.clear();
  } else if (kind_ == StatementKind::kSelect && tables_.empty()) {
    TableExpr dual;
    dual.name = kDual;
    tables_.push_back(dual);
  }
  return true;
}

std::string Grammar::DescribeError() const {
  std::string message = err_msg_;
  message += " at offset ";
  message += std::to_string(err_token_.begin);
  switch (err_token_.type) {
    case TokenType::kEnd:
      message += " (end of text)";
      break;
    case TokenType::kError:
      switch (window_.lexer().error()) {
        case LexError::kUnclosedQuote: message += " (unclosed quote)"; break;
        case LexError::kUnclosedComment: message += " (unclosed comment)"; break;
        case LexError::kMalformedLiteral: message += " (malformed literal)"; break;
        case LexError::kTooLong: message += " (text of 4 GiB or more)"; break;
        case LexError::kNone: break;
      }
      break;
    case TokenType::kStrayChar:
      message += " (a byte that forms no token)";
      break;
    default:
      break;
  }
  return message;
}

// Keeps the furthest failure: its token, position and message. Always false.
bool Grammar::Fail(const char* msg) {
  if (!failed_ || pos_ > err_pos_) {
    failed_ = true;
    err_token_ = Peek();
    err_pos_ = pos_;
    // A position past the last token counts as the last token.
    const Lexer& lexer = window_.lexer();
    if (lexer.done()) err_pos_ = std::min(err_pos_, lexer.made() - 1);
    err_msg_ = msg;
  }
  return false;
}

std::string_view Grammar::IdentName(const Token& t) {
  std::string_view text = Text(t);
  if (t.type != TokenType::kQuotedIdent) return text;
  text = text.substr(1, text.size() - 2);
  if (!(t.flags & kHasEscapes)) return text;
  return names_.Unescape(text);
}

// Whether the token is a name: back-quoted, or a word that is not reserved.
bool Grammar::IsIdent(size_t ahead) const {
  const Token& t = Peek(ahead);
  if (t.type == TokenType::kQuotedIdent) return true;
  return t.type == TokenType::kWord &&
         (t.keyword == Kw::kNone || ClassOf(t.keyword) != KeywordClass::kReserved);
}

// name
bool Grammar::Ident() {
  if (!IsIdent()) return Fail("expected an identifier");
  ++pos_;
  return true;
}

// any word, reserved ones included
bool Grammar::AnyWord() {
  if (!IsAnyWord()) return Fail("expected a name");
  ++pos_;
  return true;
}

// name | 'text'
bool Grammar::IdentOrText() {
  if (IsType(TokenType::kString)) {
    ++pos_;
    return true;
  }
  return Ident();
}

// integer | decimal | float | hex | bit number
bool Grammar::Number() {
  if (!IsNumber(PeekType())) return Fail("expected a number");
  ++pos_;
  return true;
}

// 'text' ['text']...
bool Grammar::TextLiteral() {
  if (!AcceptType(TokenType::kString)) return Fail("expected a string");
  while (AcceptType(TokenType::kString)) {
  }
  return true;
}

// name, ...
bool Grammar::IdentList() {
  return CommaList([&] { return Ident(); });
}

// '(' name, ... ')'
bool Grammar::ParenIdentList() {
  return ExpectType(TokenType::kLParen) && IdentList() && ExpectType(TokenType::kRParen);
}

// name [. name]
bool Grammar::QualifiedIdent() {
  if (!Ident()) return false;
  if (AcceptType(TokenType::kDot)) return Ident();
  return true;
}

// col [. col [. col]]
bool Grammar::ColumnRef() {
  if (!Ident()) return false;
  for (int i = 0; i < 2 && IsType(TokenType::kDot); ++i) {
    ++pos_;
    if (!Ident()) return false;
  }
  return true;
}

// [db .] tbl, into `e` when given
bool Grammar::TableName(TableExpr* e) {
  if (!IsIdent()) return Fail("expected a table name");
  const Token& first = Peek();
  ++pos_;
  if (IsType(TokenType::kDot) && IsIdent(1)) {
    const Token& second = Peek(1);
    pos_ += 2;
    if (e) {
      e->qualifier = IdentName(first);
      e->name = IdentName(second);
    }
    return true;
  }
  if (e) e->name = IdentName(first);
  return true;
}

// tbl, ...
bool Grammar::TableNameList() {
  return CommaList([&] { return TableName(nullptr); });
}

// statement [';'] end; a comment alone parses, and so does a CREATE TABLE whose
//   name was read and whose rest fails at a real token
bool Grammar::ParseStatement() {
  if (IsType(TokenType::kEnd)) {
    if (window_.lexer().saw_plain_comment()) return true;
    return Fail("empty statement");
  }
  if (IsType(TokenType::kSemicolon) && IsType(TokenType::kEnd, 1) &&
      window_.lexer().saw_plain_comment()) {
    return true;
  }
  bool ok = PlainStatement();
  if (ok) {
    AcceptType(TokenType::kSemicolon);
    if (IsType(TokenType::kEnd)) return true;
    failed_ = false;
    Fail("text after the statement");
  }
  if (!create_table_named_ || !failed_) return false;
  // A CREATE TABLE whose name was read counts when it fails at a real token and no ';'
  // ends it before that token, or only blanks and comments follow the ';' that ends it.
  // Characters after the failing token that form no token (an unclosed quote, a stray
  // byte) do not matter. A stray character forms no token of the dialect either.
  TokenType at = err_token_.type;
  if (at == TokenType::kEnd || at == TokenType::kSemicolon || at == TokenType::kError ||
      at == TokenType::kStrayChar) {
    return false;
  }
  const Lexer& lexer = window_.lexer();
  if (lexer.first_semicolon() < err_pos_) return false;
  window_.LexToEnd();
  size_t semicolon = lexer.first_semicolon();
  if (semicolon != Lexer::kNone) {
    // Only the end may follow it: the ';' and kEnd are the last two tokens.
    bool ends_text = lexer.made() == semicolon + 2 && window_.last().type == TokenType::kEnd;
    if (!ends_text) return false;
  }
  kind_ = StatementKind::kOther;
  tables_.clear();
  return true;
}

// One statement, chosen by its first word.
bool Grammar::PlainStatement() {
  NestingGuard nesting(*this);
  if (!nesting.entered()) return false;
  const Token& t = Peek();
  if (t.type == TokenType::kLParen) return QueryStatement();
  if (t.type != TokenType::kWord) return Fail("expected a statement");
  switch (t.keyword) {
    case Kw::kSelect:
    case Kw::kTable:
    case Kw::kValues:
      return QueryStatement();
    case Kw::kWith:
      return WithPrefixed();
    case Kw::kInsert:
      return Insert(false);
    case Kw::kReplace:
      return Insert(true);
    case Kw::kUpdate:
      return Update();
    case Kw::kDelete:
      return Delete();
    case Kw::kBegin:
      return Begin();
    case Kw::kCommit:
      return CommitOrRollback(false);
    case Kw::kRollback:
      return CommitOrRollback(true);
    case Kw::kStart:
      return StartStmt();
    case Kw::kSavepoint:
      return Savepoint();
    case Kw::kRelease:
      return Release();
    case Kw::kXa:
      return Xa();
    case Kw::kLock:
      return Lock();
    case Kw::kUnlock:
      return Unlock();
    case Kw::kSet:
      return Set();
    case Kw::kCreate:
      return Create();
    case Kw::kAlter:
      return Alter();
    case Kw::kDrop:
      return Drop();
    case Kw::kTruncate:
      return Truncate();
    case Kw::kRename:
      return Rename();
    case Kw::kGrant:
      return Grant();
    case Kw::kRevoke:
      return Revoke();
    case Kw::kFlush:
      return Flush();
    case Kw::kAnalyze:
    case Kw::kOptimize:
    case Kw::kCheck:
    case Kw::kRepair:
    case Kw::kChecksum:
      return TableMaintenance();
    case Kw::kUse:
      return Use();
    case Kw::kDo:
      return Do();
    case Kw::kCall:
      return Call();
    case Kw::kPrepare:
      return Prepare();
    case Kw::kExecute:
      return Execute();
    case Kw::kDeallocate:
      return Deallocate();
    case Kw::kKill:
      return Kill();
    case Kw::kLoad:
      return LoadData();
    case Kw::kExplain:
    case Kw::kDescribe:
    case Kw::kDesc:
      return Explain();
    default:
      return Fail("unknown statement");
  }
}

}  // namespace quillon::sql
