// Query expressions: SELECT with UNION, WITH, TABLE and VALUES, and the FROM clause's joins.
#include <algorithm>

#include "sql/parser_impl.h"

namespace quillon::sql {

bool Grammar::QueryStatement() {
  QueryCtx ctx;
  ctx.out = &tables_;
  ctx.top = true;
  if (!QueryExpr(ctx) || !LockingClauses()) return false;
  if (!ctx.into_seen && Is(Kw::kInto)) {
    if (!IntoClause() || !LockingClauses()) return false;
  }
  kind_ = ctx.simple ? StatementKind::kSelect : StatementKind::kOther;
  return true;
}

bool Grammar::Subquery() {
  if (!IsType(TokenType::kLParen)) return Fail("expected a subquery");
  if (std::binary_search(failed_subqueries_.begin(), failed_subqueries_.end(), pos_)) {
    return Fail("not a subquery");
  }
  size_t at = pos_;
  QueryCtx ctx;
  if (QueryParens(ctx)) return true;
  RememberFailedSubquery(at);
  return false;
}

void Grammar::RememberFailedSubquery(size_t at) {
  // The grammar never steps back before the window, so positions there are of no more use.
  auto& failed = failed_subqueries_;
  failed.erase(failed.begin(), std::lower_bound(failed.begin(), failed.end(), window_.begin()));
  failed.insert(std::lower_bound(failed.begin(), failed.end(), at), at);
}

bool Grammar::QueryExpr(QueryCtx& ctx) {
  if (!Enter()) return false;
  bool ok = (!Is(Kw::kWith) || WithClause()) && QueryBody(ctx) && OrderByLimit();
  Leave();
  return ok;
}

bool Grammar::QueryBody(QueryCtx& ctx) {
  if (!QueryOperand(ctx)) return false;
  while (Is(Kw::kUnion)) {
    if (ctx.into_seen) return Fail("INTO belongs to the last part of a UNION");
    ++pos_;
    ctx.simple = false;
    if (!Acc(Kw::kAll)) Acc(Kw::kDistinct);
    QueryCtx member;
    member.top = ctx.top;
    if (!QueryOperand(member)) return false;
    ctx.into_seen = ctx.into_seen || member.into_seen;
  }
  return true;
}

bool Grammar::QueryOperand(QueryCtx& ctx) {
  if (Is(Kw::kSelect)) return QuerySpec(ctx);
  if (Acc(Kw::kTable)) {
    ctx.simple = false;
    return TableName(nullptr);
  }
  if (Acc(Kw::kValues)) {
    ctx.simple = false;
    return ValuesRows(true);
  }
  if (IsType(TokenType::kLParen)) return QueryParens(ctx);
  return Fail("expected SELECT");
}

bool Grammar::QueryParens(QueryCtx& ctx) {
  if (!ExpType(TokenType::kLParen)) return false;
  if (!QueryExpr(ctx) || !LockingClauses()) return false;
  return ExpType(TokenType::kRParen);
}

bool Grammar::WithClause() {
  if (!Exp(Kw::kWith)) return false;
  Acc(Kw::kRecursive);
  do {
    if (!Ident()) return false;
    if (IsType(TokenType::kLParen) && !ParenIdentList()) return false;
    if (!Exp(Kw::kAs) || !Subquery()) return false;
  } while (AccType(TokenType::kComma));
  return true;
}

bool Grammar::OrderByLimit() {
  if (Is(Kw::kOrder) && Is(Kw::kBy, 1)) {
    pos_ += 2;
    if (!OrderList()) return false;
  }
  if (Is(Kw::kLimit)) return Limit(true);
  return true;
}

bool Grammar::Limit(bool offset_allowed) {
  if (!Exp(Kw::kLimit) || !LimitValue()) return false;
  if (!offset_allowed) return true;
  if (AccType(TokenType::kComma) || Acc(Kw::kOffset)) return LimitValue();
  return true;
}

bool Grammar::LockingClauses() {
  while (true) {
    if (Is(Kw::kFor) && (Is(Kw::kUpdate, 1) || Is(Kw::kShare, 1))) {
      pos_ += 2;
      if (Acc(Kw::kOf) && !TableNameList()) return false;
      if (Acc(Kw::kNowait)) continue;
      if (Is(Kw::kSkip) && Is(Kw::kLocked, 1)) pos_ += 2;
    } else if (Is(Kw::kLock) && Is(Kw::kIn, 1) && Is(Kw::kShare, 2) && Is(Kw::kMode, 3)) {
      pos_ += 4;
    } else {
      return true;
    }
  }
}

bool Grammar::FieldsLinesOptions() {
  if (Acc(Kw::kFields) || Acc(Kw::kColumns)) {
    bool any = false;
    while (true) {
      if (Is(Kw::kTerminated) || Is(Kw::kEscaped)) {
        ++pos_;
      } else if (Is(Kw::kOptionally) || Is(Kw::kEnclosed)) {
        if (Acc(Kw::kOptionally) && !Is(Kw::kEnclosed)) return Fail("expected ENCLOSED");
        ++pos_;
      } else {
        break;
      }
      if (!Exp(Kw::kBy) || !TextLiteral()) return false;
      any = true;
    }
    if (!any) return Fail("expected a field option");
  }
  if (Acc(Kw::kLines)) {
    bool any = false;
    while (Acc(Kw::kStarting) || Acc(Kw::kTerminated)) {
      if (!Exp(Kw::kBy) || !TextLiteral()) return false;
      any = true;
    }
    if (!any) return Fail("expected a line option");
  }
  return true;
}

bool Grammar::IntoClause() {
  if (!Exp(Kw::kInto)) return false;
  if (Acc(Kw::kOutfile)) {
    if (!TextLiteral()) return false;
    if (Is(Kw::kCharacter) && Is(Kw::kSet, 1)) {
      pos_ += 2;
      if (!CharsetName()) return false;
    } else if (Acc(Kw::kCharset) && !CharsetName()) {
      return false;
    }
    return FieldsLinesOptions();
  }
  if (Acc(Kw::kDumpfile)) return TextLiteral();
  do {
    if (!AccType(TokenType::kUserVar) && !Ident()) return false;
  } while (AccType(TokenType::kComma));
  return true;
}

bool Grammar::QuerySpec(QueryCtx& ctx) {
  if (!Exp(Kw::kSelect)) return false;
  while (true) {
    switch (T().keyword) {
      case Kw::kAll: case Kw::kDistinct: case Kw::kDistinctrow: case Kw::kHighPriority:
      case Kw::kStraightJoin: case Kw::kSqlSmallResult: case Kw::kSqlBigResult:
      case Kw::kSqlBufferResult: case Kw::kSqlNoCache: case Kw::kSqlCalcFoundRows:
        if (Ty() == TokenType::kWord) {
          ++pos_;
          continue;
        }
        break;
      default:
        break;
    }
    break;
  }
  if (!SelectList()) return false;
  if (Is(Kw::kInto)) {
    if (!ctx.top || ctx.into_seen) return Fail("INTO is not allowed here");
    if (!IntoClause()) return false;
    ctx.into_seen = true;
  }
  if (Is(Kw::kFrom) && !FromClause(ctx)) return false;
  if (Acc(Kw::kWhere) && !Expr()) return false;
  if (Is(Kw::kGroup) && Is(Kw::kBy, 1)) {
    pos_ += 2;
    if (!ExprList()) return false;
    if (Is(Kw::kWith) && Is(Kw::kRollup, 1)) pos_ += 2;
  }
  if (Acc(Kw::kHaving) && !Expr()) return false;
  if (Acc(Kw::kWindow)) {
    do {
      if (!Ident() || !Exp(Kw::kAs) || !ExpType(TokenType::kLParen) || !WindowSpec() ||
          !ExpType(TokenType::kRParen)) {
        return false;
      }
    } while (AccType(TokenType::kComma));
  }
  return true;
}

bool Grammar::SelectList() {
  if (AccType(TokenType::kStar)) {
    if (!AccType(TokenType::kComma)) return true;
  }
  do {
    if (!SelectItem()) return false;
  } while (AccType(TokenType::kComma));
  return true;
}

bool Grammar::SelectItem() {
  if (IsIdent() && IsType(TokenType::kDot, 1)) {
    if (IsType(TokenType::kStar, 2)) {
      pos_ += 3;
      return true;
    }
    if (IsIdent(2) && IsType(TokenType::kDot, 3) && IsType(TokenType::kStar, 4)) {
      pos_ += 5;
      return true;
    }
  }
  return Expr() && Alias(false);
}

bool Grammar::Alias(bool required) {
  if (Acc(Kw::kAs)) {
    if (IsType(TokenType::kString)) {
      ++pos_;
      return true;
    }
    return Ident();
  }
  if (IsIdent() || IsType(TokenType::kString)) {
    ++pos_;
    return true;
  }
  if (required) return Fail("expected an alias");
  return true;
}

bool Grammar::FromClause(QueryCtx& ctx) {
  // DUAL is no keyword: "FROM DUAL" names a table like any other.
  if (!Exp(Kw::kFrom)) return false;
  return TableRefList(ctx.out);
}

bool Grammar::TableRefList(std::vector<TableExpr>* out) {
  do {
    TableExpr e;
    if (!TableRef(out ? &e : nullptr)) return false;
    if (out) out->push_back(e);
  } while (AccType(TokenType::kComma));
  return true;
}

bool Grammar::JoinCondition(bool required) {
  if (Acc(Kw::kOn)) return Expr();
  if (Acc(Kw::kUsing)) return ParenIdentList();
  if (required) return Fail("expected ON or USING");
  return true;
}

bool Grammar::TableRef(TableExpr* e) {
  if (!Enter()) return false;
  bool ok = TableFactor(e);
  while (ok) {
    bool natural = false;
    bool outer = false;
    if (Is(Kw::kJoin) || Is(Kw::kStraightJoin)) {
      ++pos_;
    } else if ((Is(Kw::kInner) || Is(Kw::kCross)) && Is(Kw::kJoin, 1)) {
      pos_ += 2;
    } else if (Is(Kw::kLeft) || Is(Kw::kRight)) {
      size_t k = Is(Kw::kOuter, 1) ? 2 : 1;
      if (!Is(Kw::kJoin, k)) break;
      pos_ += k + 1;
      outer = true;
    } else if (Is(Kw::kNatural)) {
      ++pos_;
      natural = true;
      if (!Acc(Kw::kInner) && (Acc(Kw::kLeft) || Acc(Kw::kRight))) Acc(Kw::kOuter);
      if (!Exp(Kw::kJoin)) {
        ok = false;
        break;
      }
    } else {
      break;
    }
    if (e) *e = TableExpr{TableExprKind::kJoin, {}, {}, {}, false};
    if (natural) {
      ok = TableFactor(nullptr);
    } else {
      ok = TableRef(nullptr) && JoinCondition(outer);
    }
  }
  Leave();
  return ok;
}

bool Grammar::IndexHints() {
  while ((Is(Kw::kUse) || Is(Kw::kIgnore) || Is(Kw::kForce)) &&
         (Is(Kw::kIndex, 1) || Is(Kw::kKey, 1))) {
    bool use = Is(Kw::kUse);
    pos_ += 2;
    if (Acc(Kw::kFor)) {
      if (!Acc(Kw::kJoin)) {
        if (!Acc(Kw::kOrder) && !Exp(Kw::kGroup)) return false;
        if (!Exp(Kw::kBy)) return false;
      }
    }
    if (!ExpType(TokenType::kLParen)) return false;
    if (IsType(TokenType::kRParen)) {
      if (!use) return Fail("an index list is required");
    } else {
      do {
        if (!Acc(Kw::kPrimary) && !Ident()) return false;
      } while (AccType(TokenType::kComma));
    }
    if (!ExpType(TokenType::kRParen)) return false;
  }
  return true;
}

bool Grammar::PartitionNames() {
  return Exp(Kw::kPartition) && ParenIdentList();
}

bool Grammar::TableFactor(TableExpr* e) {
  auto alias = [&](bool required) {
    bool named = false;
    if (Acc(Kw::kAs)) {
      if (!IsIdent()) return Fail("expected an alias");
      named = true;
    } else if (IsIdent()) {
      named = true;
    } else if (required) {
      return Fail("a derived table needs an alias");
    }
    if (named) {
      if (e) {
        e->alias = IdentName(T());
        e->has_alias = true;
      }
      ++pos_;
    }
    return true;
  };
  if (AccType(TokenType::kLBrace)) {
    if (!Exp(Kw::kOj) || !TableRef(nullptr) || !ExpType(TokenType::kRBrace)) return false;
    if (e) e->kind = TableExprKind::kJoin;
    return true;
  }
  if (IsType(TokenType::kLParen)) {
    if (StartsParenQuery()) {
      ParseMark m = Mark();
      if (Subquery()) {
        if (e) e->kind = TableExprKind::kDerived;
        if (!alias(true)) return false;
        return !IsType(TokenType::kLParen) || ParenIdentList();
      }
      Restore(m);
    }
    ++pos_;
    if (!TableRefList(nullptr) || !ExpType(TokenType::kRParen)) return false;
    if (e) e->kind = TableExprKind::kParenthesized;
    return true;
  }
  if (Acc(Kw::kLateral)) {
    if (!Subquery()) return false;
    if (e) e->kind = TableExprKind::kDerived;
    if (!alias(true)) return false;
    return !IsType(TokenType::kLParen) || ParenIdentList();
  }
  if (Is(Kw::kJsonTable)) {
    if (!JsonTable()) return false;
    if (e) e->kind = TableExprKind::kJsonTable;
    return alias(true);
  }
  if (!TableName(e)) return false;
  if (Is(Kw::kPartition) && !PartitionNames()) return false;
  if (!alias(false)) return false;
  return IndexHints();
}

bool Grammar::JsonTable() {
  if (!Exp(Kw::kJsonTable) || !ExpType(TokenType::kLParen) || !Expr() ||
      !ExpType(TokenType::kComma) || !TextLiteral()) {
    return false;
  }
  return JsonTableColumns() && ExpType(TokenType::kRParen);
}

bool Grammar::JsonTableColumns() {
  if (!Exp(Kw::kColumns) || !ExpType(TokenType::kLParen)) return false;
  do {
    if (Acc(Kw::kNested)) {
      Acc(Kw::kPath);
      if (!TextLiteral() || !JsonTableColumns()) return false;
      continue;
    }
    if (!Ident()) return false;
    if (Acc(Kw::kFor)) {
      if (!Exp(Kw::kOrdinality)) return false;
      continue;
    }
    if (!DataType()) return false;
    if (Acc(Kw::kCollate) && !IdentOrText()) return false;
    Acc(Kw::kExists);
    if (!Exp(Kw::kPath) || !TextLiteral() || !JsonOnEmptyOrError()) return false;
  } while (AccType(TokenType::kComma));
  return ExpType(TokenType::kRParen);
}

bool Grammar::ValuesRows(bool row_keyword) {
  do {
    if (row_keyword && !Exp(Kw::kRow)) return false;
    if (!ExpType(TokenType::kLParen)) return false;
    if (AccType(TokenType::kRParen)) continue;
    while (true) {
      // Most rows are plain literals: take those without descending through the precedence
      // levels.
      const Token first = T();
      size_t k = first.type == TokenType::kMinus ? 1 : 0;
      TokenType ty = k == 0 ? first.type : Ty(1);
      bool literal = ty == TokenType::kInteger || ty == TokenType::kDecimal ||
                     ty == TokenType::kFloat ||
                     (k == 0 && (ty == TokenType::kString || ty == TokenType::kHexNumber ||
                                 (ty == TokenType::kWord && (first.keyword == Kw::kNull ||
                                                             first.keyword == Kw::kDefault))));
      TokenType after = Ty(k + 1);
      if (literal && (after == TokenType::kComma || after == TokenType::kRParen)) {
        pos_ += k + 1;
      } else if (!ExprOrDefault()) {
        return false;
      }
      if (AccType(TokenType::kComma)) continue;
      if (!ExpType(TokenType::kRParen)) return false;
      break;
    }
  } while (AccType(TokenType::kComma));
  return true;
}

}  // namespace quillon::sql
