// Data changes: INSERT and REPLACE, single- and multi-table UPDATE and DELETE.
#include "sql/parser_impl.h"

namespace quillon::sql {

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

bool Grammar::Assignment() {
  if (!Ident()) return false;
  for (int i = 0; i < 2 && IsType(TokenType::kDot); ++i) {
    ++pos_;
    if (!Ident()) return false;
  }
  if (!AccType(TokenType::kEq) && !AccType(TokenType::kAssign)) return Fail("expected '='");
  return ExprOrDefault();
}

bool Grammar::AssignList() {
  do {
    if (!Assignment()) return false;
  } while (AccType(TokenType::kComma));
  return true;
}

bool Grammar::Insert(bool replace) {
  ++pos_;
  while (true) {
    if (Acc(Kw::kLowPriority) || Acc(Kw::kDelayed)) continue;
    if (!replace && (Acc(Kw::kHighPriority) || Acc(Kw::kIgnore))) continue;
    break;
  }
  Acc(Kw::kInto);
  TableExpr target;
  if (!TableName(&target)) return false;
  if (Is(Kw::kPartition) && !PartitionNames()) return false;
  auto row_alias = [&] {
    if (replace || !Acc(Kw::kAs)) return true;
    if (!Ident()) return false;
    return !IsType(TokenType::kLParen) || ParenIdentList();
  };
  if (Acc(Kw::kSet)) {
    if (!AssignList() || !row_alias()) return false;
  } else {
    if (IsType(TokenType::kLParen) && !StartsParenQuery()) {
      ++pos_;
      if (!IsType(TokenType::kRParen)) {
        do {
          if (!Ident()) return false;
          for (int i = 0; i < 2 && IsType(TokenType::kDot); ++i) {
            ++pos_;
            if (!Ident()) return false;
          }
        } while (AccType(TokenType::kComma));
      }
      if (!ExpType(TokenType::kRParen)) return false;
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
    if (!Exp(Kw::kKey) || !Exp(Kw::kUpdate) || !AssignList()) return false;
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

bool Grammar::Update() {
  ++pos_;
  while (Acc(Kw::kLowPriority) || Acc(Kw::kIgnore)) {
  }
  if (!TableRefList(&tables_)) return false;
  if (!Exp(Kw::kSet) || !AssignList()) return false;
  if (Acc(Kw::kWhere) && !Expr()) return false;
  if (Is(Kw::kOrder) && Is(Kw::kBy, 1)) {
    pos_ += 2;
    if (!OrderList()) return false;
  }
  if (Is(Kw::kLimit) && !Limit(false)) return false;
  kind_ = StatementKind::kUpdate;
  return true;
}

bool Grammar::Delete() {
  ++pos_;
  while (Acc(Kw::kLowPriority) || Acc(Kw::kQuick) || Acc(Kw::kIgnore)) {
  }
  auto target_list = [&] {
    do {
      if (!TableName(nullptr)) return false;
      if (IsType(TokenType::kDot) && IsType(TokenType::kStar, 1)) pos_ += 2;
    } while (AccType(TokenType::kComma));
    return true;
  };
  kind_ = StatementKind::kDelete;
  if (Acc(Kw::kFrom)) {
    bool multi;
    {
      ParseMark after_from = Mark();
      if (!TableName(nullptr)) return false;
      multi = IsType(TokenType::kComma) || Is(Kw::kUsing) ||
              (IsType(TokenType::kDot) && IsType(TokenType::kStar, 1));
      Restore(after_from);
    }
    if (multi) {
      if (!target_list() || !Exp(Kw::kUsing) || !TableRefList(&tables_)) return false;
      return !Acc(Kw::kWhere) || Expr();
    }
    TableExpr target;
    if (!TableName(&target)) return false;
    bool aliased = Acc(Kw::kAs);
    if (aliased && !IsIdent()) return Fail("expected an alias");
    if (aliased || IsIdent()) {
      target.alias = IdentName(T());
      target.has_alias = true;
      ++pos_;
    }
    if (Is(Kw::kPartition) && !PartitionNames()) return false;
    if (Acc(Kw::kWhere) && !Expr()) return false;
    if (Is(Kw::kOrder) && Is(Kw::kBy, 1)) {
      pos_ += 2;
      if (!OrderList()) return false;
    }
    if (Is(Kw::kLimit) && !Limit(false)) return false;
    tables_.push_back(target);
    return true;
  }
  if (!target_list() || !Exp(Kw::kFrom) || !TableRefList(&tables_)) return false;
  return !Acc(Kw::kWhere) || Expr();
}

}  // namespace quillon::sql
