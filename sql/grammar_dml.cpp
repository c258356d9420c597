// Data changes: INSERT and REPLACE, single- and multi-table UPDATE and DELETE.
#include "sql/parser_impl.h"

namespace quillon::sql {

// WITH ... {UPDATE ... | DELETE ... | query}
bool Grammar::WithPrefixed() {
  bool query;
  {
    // A query reads its own WITH clause; the mark goes before the statement's body.
    ParseMark m = Mark();
    if (!WithClause()) return false;
    query = !Is(Kw::kUpdate) && !Is(Kw::kDelete);
    if (query) Restore(m);
  }
  if (query) return QueryStatement();
  return Is(Kw::kUpdate) ? Update() : Delete();
}

// col[.col[.col]] {= | :=} {expr | DEFAULT}
bool Grammar::Assignment() {
  if (!ColumnRef()) return false;
  if (!AcceptType(TokenType::kEq) && !AcceptType(TokenType::kAssign)) return Fail("expected '='");
  return ExprOrDefault();
}

// assignment, ...
bool Grammar::AssignList() {
  return CommaList([&] { return Assignment(); });
}

// INSERT [LOW_PRIORITY | DELAYED | HIGH_PRIORITY] [IGNORE] [INTO] tbl [PARTITION (p, ...)]
//   {[(cols)] {VALUES | VALUE} rows [AS alias [(cols)]] | [(cols)] query | SET assignments}
//   [ON DUPLICATE KEY UPDATE assignments]; REPLACE likewise, without the last part
bool Grammar::Insert(bool replace) {
  ++pos_;
  while (true) {
    if (Accept(Kw::kLowPriority) || Accept(Kw::kDelayed)) continue;
    if (!replace && (Accept(Kw::kHighPriority) || Accept(Kw::kIgnore))) continue;
    break;
  }
  Accept(Kw::kInto);
  TableExpr target;
  if (!TableName(&target)) return false;
  if (Is(Kw::kPartition) && !PartitionNames()) return false;
  auto row_alias = [&] {
    if (replace || !Accept(Kw::kAs)) return true;
    if (!Ident()) return false;
    return !IsType(TokenType::kLParen) || ParenIdentList();
  };
  if (Accept(Kw::kSet)) {
    if (!AssignList() || !row_alias()) return false;
  } else {
    if (IsType(TokenType::kLParen) && !StartsParenQuery()) {
      ++pos_;
      if (!IsType(TokenType::kRParen)) {
        if (!CommaList([&] { return ColumnRef(); })) return false;
      }
      if (!ExpectType(TokenType::kRParen)) return false;
    }
    if ((Is(Kw::kValues) && !Is(Kw::kRow, 1)) || Is(Kw::kValue)) {
      ++pos_;
      if (!ValuesRows(false) || !row_alias()) return false;
    } else if (StartsQuery() || IsType(TokenType::kLParen)) {
      QueryCtx ctx;
      if (!QueryExpr(ctx) || !LockingClauses()) return false;
    } else {
      return Fail("expected VALUES, SET or a query");
    }
  }
  if (!replace && Is(Kw::kOn) && Is(Kw::kDuplicate, 1)) {
    pos_ += 2;
    if (!Expect(Kw::kKey) || !Expect(Kw::kUpdate) || !AssignList()) return false;
  }
  tables_.clear();
  if (replace) {
    kind_ = StatementKind::kOther;
  } else {
    kind_ = StatementKind::kInsert;
    tables_.push_back(target);
  }
  return true;
}

// UPDATE [LOW_PRIORITY] [IGNORE] table_refs SET assignments [WHERE expr] [ORDER BY ...]
//   [LIMIT n]
bool Grammar::Update() {
  ++pos_;
  while (Accept(Kw::kLowPriority) || Accept(Kw::kIgnore)) {
  }
  if (!TableRefList(&tables_)) return false;
  if (!Expect(Kw::kSet) || !AssignList()) return false;
  if (Accept(Kw::kWhere) && !Expr()) return false;
  if (Is(Kw::kOrder) && Is(Kw::kBy, 1)) {
    pos_ += 2;
    if (!OrderList()) return false;
  }
  if (Is(Kw::kLimit) && !Limit(false)) return false;
  kind_ = StatementKind::kUpdate;
  return true;
}

// DELETE [LOW_PRIORITY] [QUICK] [IGNORE] {FROM tbl [[AS] alias] [PARTITION (p, ...)]
//   [WHERE expr] [ORDER BY ...] [LIMIT n] | tbl[.*], ... FROM table_refs [WHERE expr]
//   | FROM tbl[.*], ... USING table_refs [WHERE expr]}
bool Grammar::Delete() {
  ++pos_;
  while (Accept(Kw::kLowPriority) || Accept(Kw::kQuick) || Accept(Kw::kIgnore)) {
  }
  auto target_list = [&] {
    return CommaList([&] {
      if (!TableName(nullptr)) return false;
      if (IsType(TokenType::kDot) && IsType(TokenType::kStar, 1)) pos_ += 2;
      return true;
    });
  };
  kind_ = StatementKind::kDelete;
  if (Accept(Kw::kFrom)) {
    bool multi;
    {
      ParseMark after_from = Mark();
      if (!TableName(nullptr)) return false;
      multi = IsType(TokenType::kComma) || Is(Kw::kUsing) ||
              (IsType(TokenType::kDot) && IsType(TokenType::kStar, 1));
      Restore(after_from);
    }
    if (multi) {
      if (!target_list() || !Expect(Kw::kUsing) || !TableRefList(&tables_)) return false;
      return !Accept(Kw::kWhere) || Expr();
    }
    TableExpr target;
    if (!TableName(&target)) return false;
    bool aliased = Accept(Kw::kAs);
    if (aliased && !IsIdent()) return Fail("expected an alias");
    if (aliased || IsIdent()) {
      target.alias = IdentName(Peek());
      target.has_alias = true;
      ++pos_;
    }
    if (Is(Kw::kPartition) && !PartitionNames()) return false;
    if (Accept(Kw::kWhere) && !Expr()) return false;
    if (Is(Kw::kOrder) && Is(Kw::kBy, 1)) {
      pos_ += 2;
      if (!OrderList()) return false;
    }
    if (Is(Kw::kLimit) && !Limit(false)) return false;
    tables_.push_back(target);
    return true;
  }
  if (!target_list() || !Expect(Kw::kFrom) || !TableRefList(&tables_)) return false;
  return !Accept(Kw::kWhere) || Expr();
}

}  // namespace quillon::sql
