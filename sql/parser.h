// MySQL 8.0.30 dialect parser: tells the statement kind and its top-level table expressions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillon::sql {

// Of all statements, four kinds are told apart; everything else (a UNION included) is kOther.
enum class StatementKind { kSelect, kInsert, kUpdate, kDelete, kOther };

enum class TableExprKind {
  kTable,          // a named table: single-table expression
  kDerived,        // a parenthesised subquery: single-table expression
  kJoin,           // a join of any kind, however many tables it joins
  kParenthesized,  // a parenthesised list of table expressions
  kJsonTable,      // JSON_TABLE(...)
};

// One top-level table expression. Names are identifiers as MySQL reads them: back-quotes
// removed, a doubled back-quote read as one, letter case as written. Views stay valid
// until the next Parse call on the same parser.
struct TableExpr {
  TableExprKind kind = TableExprKind::kTable;
  std::string_view name;       // kTable
  std::string_view qualifier;  // kTable: the db of db.t, empty when none is written
  std::string_view alias;      // when has_alias
  bool has_alias = false;
};

struct TableName {
  std::string_view name;
  std::string_view qualifier;
};

// The name a single-table expression stands for: its alias (qualifier empty) when it has
// one, else a named table's name and qualifier; nothing for a derived table without alias
// or an expression that is not a single-table expression.
std::optional<TableName> NameOf(const TableExpr& expr);

struct Statement {
  StatementKind kind = StatementKind::kOther;
  // kSelect: the FROM list ("dual" when there is no FROM); kUpdate: the tables between
  // UPDATE and SET; kDelete: the single table, or the list after FROM / USING of a
  // multi-table DELETE; kInsert: the one target, without alias.
  std::span<const TableExpr> tables;
};

class Parser {
 public:
  Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  ~Parser();

  // Parses exactly one statement (optionally followed by one ';'). Returns nullptr when the
  // text does not parse. The result stays valid until the next call.
  const Statement* Parse(std::string_view sql);
  // Why the last Parse failed (for tests and diagnostics only).
  std::string_view last_error() const;
  // What the last Parse held at its peak: tokens at once, and bytes of scratch memory (the
  // token window, unescaped names, the table list, failed subquery positions). It does not
  // grow with the length of a statement, only with the stretch the grammar may step back over.
  struct Footprint {
    size_t peak_tokens = 0;
    size_t peak_bytes = 0;
  };
  Footprint last_footprint() const;
  // Lets '?' markers stand for values, as in prepared-statement text. Off by default: the
  // text of a logged statement never holds them, and the server rejects them there.
  void AllowParamMarkers(bool allow);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillon::sql
