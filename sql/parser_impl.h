// Recursive-descent parser state shared by the grammar's translation units.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sql/keywords.h"
#include "sql/lexer.h"
#include "sql/name_store.h"
#include "sql/parser.h"
#include "sql/token_window.h"

namespace quillon::sql {

class Grammar;

// Where a failed alternative must rewind to. While one lives, the tokens from its position
// on are kept; marks live in nested scopes, so the first one open is the oldest.
class ParseMark {
 public:
  explicit ParseMark(Grammar& grammar);
  ~ParseMark();
  ParseMark(const ParseMark&) = delete;
  ParseMark& operator=(const ParseMark&) = delete;

 private:
  friend class Grammar;
  Grammar& grammar_;
  size_t pos_;
  size_t tables_;
  NameStore::Mark names_;
};

// Counts one level of nesting for as long as it lives; past the limit the parse fails.
// A level refused is still counted, as alternatives retried after it find the limit nearer.
class NestingGuard {
 public:
  explicit NestingGuard(Grammar& grammar);
  ~NestingGuard();
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  bool entered() const { return entered_; }

 private:
  Grammar& grammar_;
  bool entered_;
};

class Grammar {
 public:
  // Parses `sql` as one statement; false on a syntax error. The kind and the tables stay
  // valid until the next call.
  bool Parse(std::string_view sql);
  StatementKind kind() const { return kind_; }
  const std::vector<TableExpr>& tables() const { return tables_; }
  // Why the last Parse failed, and where.
  std::string DescribeError() const;
  void AllowParamMarkers(bool allow) { param_markers_ = allow; }
  // The most tokens, and bytes of scratch memory, the last parse held at once.
  size_t PeakTokens() const { return window_.peak_tokens(); }
  size_t PeakBytes() const;

 private:
  friend class ParseMark;
  friend class NestingGuard;

  void Reset(std::string_view sql);
  bool ParseStatement();

  std::string_view sql_;
  size_t pos_ = 0;  // the index of the next token to read
  // The furthest failure so far: its token, position and message.
  bool failed_ = false;
  size_t err_pos_ = 0;
  Token err_token_;
  const char* err_msg_ = "";
  std::vector<TableExpr> tables_;  // the statement's table list, as the rules find it
  StatementKind kind_ = StatementKind::kOther;
  bool param_markers_ = false;
  // Set once CREATE TABLE has read its table name: the rest may then fail leniently.
  bool create_table_named_ = false;

  // ---- token access ----
  Token Peek(size_t ahead = 0) const {
    size_t index = pos_ + ahead;
    if (window_.Holds(index)) [[likely]] return window_.Get(index);
    return window_.Fetch(index, KeepFrom());
  }
  // The oldest token the grammar may still step back to.
  size_t KeepFrom() const { return open_marks_ > 0 ? oldest_mark_ : pos_; }
  TokenType PeekType(size_t ahead = 0) const { return Peek(ahead).type; }
  bool Is(Kw kw, size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.type == TokenType::kWord && t.keyword == kw;
  }
  bool IsType(TokenType type, size_t ahead = 0) const { return Peek(ahead).type == type; }
  bool Accept(Kw kw) {
    if (!Is(kw)) return false;
    ++pos_;
    return true;
  }
  bool AcceptType(TokenType type) {
    if (!IsType(type)) return false;
    ++pos_;
    return true;
  }
  bool Expect(Kw kw) { return Accept(kw) || Fail("unexpected token"); }
  bool ExpectType(TokenType type) { return AcceptType(type) || Fail("unexpected token"); }
  bool Fail(const char* msg);
  // item {',' item}...: `item` reads one and returns false on a syntax error.
  template <typename ReadItem>
  bool CommaList(ReadItem&& item) {
    do {
      if (!item()) return false;
    } while (AcceptType(TokenType::kComma));
    return true;
  }
  ParseMark Mark() { return ParseMark(*this); }
  void Restore(const ParseMark& m) {
    pos_ = m.pos_;
    tables_.resize(m.tables_);
    names_.Restore(m.names_);
  }
  std::string_view Text(const Token& t) const { return sql_.substr(t.begin, t.end - t.begin); }
  std::string_view IdentName(const Token& t);

  bool IsIdent(size_t ahead = 0) const;
  bool Ident();
  bool IdentOrText();  // an identifier or a string
  bool IsAnyWord(size_t ahead = 0) const {
    return PeekType(ahead) == TokenType::kWord || PeekType(ahead) == TokenType::kQuotedIdent;
  }
  bool AnyWord();  // any word, keywords included
  bool IsInteger() const { return PeekType() == TokenType::kInteger; }
  bool Integer() { return AcceptType(TokenType::kInteger) || Fail("expected a number"); }
  bool Number();
  bool TextLiteral();  // one or more adjacent strings
  bool EqOpt() { return AcceptType(TokenType::kEq) || AcceptType(TokenType::kAssign) || true; }
  bool ParenIdentList();
  bool IdentList();
  bool QualifiedIdent();  // ident ['.' ident]
  bool ColumnRef();       // col ['.' col ['.' col]]
  bool TableName(TableExpr* e);
  bool TableNameList();
  int depth_ = 0;  // rules entered through a NestingGuard
  mutable TokenWindow window_;
  NameStore names_;
  int open_marks_ = 0;
  size_t oldest_mark_ = 0;
  // Sorted token positions where a subquery was tried and failed, so retries are not
  // repeated; only those inside the token window are kept.
  std::vector<size_t> failed_subqueries_;
  void RememberFailedSubquery(size_t at);

  // ---- expressions (grammar_expr.cpp) ----
  bool Expr();
  bool ExprXor();
  bool ExprAnd();
  bool ExprNot();
  bool BoolIs();
  bool BoolPrimary();
  bool Predicate();
  bool BitExpr(int min_prec);
  bool Simple();
  bool Primary();
  bool ParenPrimary();
  bool ColumnOrCall();
  bool CallArgs(bool aliases);
  bool ExprList();
  bool ExprListInParens();
  bool IntervalUnit();
  bool TimestampUnit();
  bool CastType();
  bool CharsetSpec();
  bool CharsetName();
  bool SpecialFunction(bool* handled);
  bool FunctionOnlyCall(Kw kw, bool* handled);
  bool KeywordFunction(Kw kw, bool call, bool* handled);
  void SkipNameAndParen();
  bool CloseParen();
  bool OptionalPrecision();
  bool AggregateOrWindow(bool* handled);
  bool OverClause();
  bool WindowSpec();
  bool WindowFrameBound();
  bool OrderList();
  bool CaseExpr();
  bool MatchAgainst();
  bool Literal(bool* handled);
  bool LimitValue();
  bool IsCmpOp() const;
  bool JsonOnEmptyOrError();
  bool ExprOrDefault();

  // ---- queries (grammar_query.cpp) ----
  struct QueryCtx {
    std::vector<TableExpr>* out = nullptr;  // where the FROM list goes, when it matters
    bool top = false;                       // the statement's own query: INTO allowed
    bool simple = true;                     // a single SELECT, no UNION
    bool into_seen = false;
  };

  bool QueryExpr(QueryCtx& ctx);
  bool QueryBody(QueryCtx& ctx);
  bool QueryOperand(QueryCtx& ctx);
  bool QuerySpec(QueryCtx& ctx);
  bool QueryParens(QueryCtx& ctx);
  bool Subquery();
  bool StartsQuery(size_t ahead = 0) const;
  bool StartsParenQuery() const;
  bool WithClause();
  bool OrderByLimit();
  bool Limit(bool offset_allowed);
  bool LockingClauses();
  bool IntoClause();
  bool SelectList();
  bool SelectItem();
  bool Alias(bool required);
  bool FromClause(QueryCtx& ctx);
  bool TableRefList(std::vector<TableExpr>* out);
  bool TableRef(TableExpr* e);
  bool TableFactor(TableExpr* e);
  bool JoinCondition(bool required);
  bool IndexHints();
  bool PartitionNames();
  bool JsonTable();
  bool JsonTableColumns();
  bool QueryStatement();
  bool ValuesRows(bool row_keyword);
  bool FieldsLinesOptions();

  // ---- data changes (grammar_dml.cpp) ----
  bool Insert(bool replace);
  bool Update();
  bool Delete();
  bool AssignList();
  bool Assignment();
  bool WithPrefixed();

  // ---- other statements (grammar_other.cpp) ----
  bool Begin();
  bool CommitOrRollback(bool rollback);
  bool StartStmt();
  bool Savepoint();
  bool Release();
  bool Xa();
  bool Xid();
  bool Lock();
  bool Unlock();
  bool Set();
  bool SetItem();
  bool SetTransaction();
  bool SetValue();
  bool User();
  bool UserList();
  bool RoleList();
  bool Use();
  bool Do();
  bool Call();
  bool Prepare();
  bool Execute();
  bool Deallocate();
  bool Kill();
  bool LoadData();
  bool Flush();
  bool TableMaintenance();
  bool Grant();
  bool Revoke();
  bool PrivilegeList(bool* roles_only);
  bool PrivilegeLevel();
  bool Explain();

  // ---- DDL (grammar_ddl.cpp) ----
  bool Create();
  bool Alter();
  bool Drop();
  bool Truncate();
  bool Rename();
  bool CreateTable();
  bool TableElement();
  bool ColumnDefinition();
  bool DataType();
  bool NumericType(Kw kw, bool* handled);
  bool CharacterType(Kw kw, bool* handled);
  bool OptionalLength(bool two);
  bool RequiredLength();
  bool NumericFlags();
  bool ColumnAttributes();
  bool References();
  bool KeyPartList();
  bool IndexOptions();
  bool ConstraintDef(bool* handled);
  bool TableOptions(bool commas);
  bool TableOption(bool* handled);
  bool NamedTableOption(Kw kw, bool* handled);
  bool OptionNumber();
  bool OptionText();
  bool OptionName();
  bool OptionNumberOrDefault();
  bool OptionCharset();
  bool PartitionBy();
  bool PartitionDefinition();
  bool PartitionOptions();
  bool AlterTable();
  bool AlterItem();
  bool AlterAdd();
  bool AlterDrop();
  bool AlterAlter();
  bool AlterConvert();
  bool AlterPartition(bool* handled);
  bool ColumnPlace();
  void NoWriteToBinlogOpt();
  bool PartitionNamesOrAll();
  bool AlterDatabase();
  bool DatabaseOptions();
  bool CreateDatabase();
  bool CreateIndex();
  bool ViewTail();
  bool CreateUser();
  bool AlterUser();
  bool AuthOptions();
  bool AccountOptions();
  bool CreateRoutine(bool function);
  bool CreateTrigger();
  bool CreateEvent();
  bool EventSchedule();
  bool IfNotExists();
  bool IfExists();
  bool AlterEvent();
  bool RoutineCharacteristics(bool alter);
  bool Definer();
  bool AlgorithmOrLock();
  bool ViewPrefix();

  // ---- stored program bodies (grammar_routine.cpp) ----
  bool RoutineBody();
  bool ProcStatement();
  bool ProcStatements(Kw end1, Kw end2, Kw end3);
  bool Compound();
  bool Declare();
  bool DiagnosticsStmt();
  bool SignalStmt(bool resignal);
  bool PlainStatement();
  int in_routine_ = 0;
};

inline ParseMark::ParseMark(Grammar& grammar)
    : grammar_(grammar),
      pos_(grammar.pos_),
      tables_(grammar.tables_.size()),
      names_(grammar.names_.mark()) {
  if (grammar.open_marks_++ == 0) grammar.oldest_mark_ = pos_;
}

inline ParseMark::~ParseMark() { --grammar_.open_marks_; }

inline constexpr int kMaxNesting = 1000;

inline NestingGuard::NestingGuard(Grammar& grammar)
    : grammar_(grammar), entered_(++grammar.depth_ <= kMaxNesting) {
  if (!entered_) grammar.Fail("nesting too deep");
}

inline NestingGuard::~NestingGuard() {
  if (entered_) --grammar_.depth_;
}

}  // namespace quillon::sql
