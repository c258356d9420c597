// Query expressions: SELECT with UNION, WITH, TABLE and VALUES, and the FROM clause's joins.
#include <algorithm>

#include "sql/parser_impl.h"

namespace quillon::sql {

// query_expr [locking] [INTO ...] [locking]: a statement of its own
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

// '(' query_expr ')', not tried again where it failed before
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

// Remembers that no subquery starts at token `at`.
void Grammar::RememberFailedSubquery(size_t at) {
  // The grammar never steps back before the window, so positions there are of no more use.
  auto& failed = failed_subqueries_;
  failed.erase(failed.begin(), std::lower_bound(failed.begin(), failed.end(), window_.begin()));
  failed.insert(std::lower_bound(failed.begin(), failed.end(), at), at);
}

// [WITH ...] body [ORDER BY ...] [LIMIT ...]
bool Grammar::QueryExpr(QueryCtx& ctx) {
  NestingGuard nesting(*this);
  if (!nesting.entered()) return false;
  return (!Is(Kw::kWith) || WithClause()) && QueryBody(ctx) && OrderByLimit();
}

// operand {UNION [ALL | DISTINCT] operand}...
bool Grammar::QueryBody(QueryCtx& ctx) {
  if (!QueryOperand(ctx)) return false;
  while (Is(Kw::kUnion)) {
    if (ctx.into_seen) return Fail("INTO belongs to the last part of a UNION");
    ++pos_;
    ctx.simple = false;
    if (!Accept(Kw::kAll)) Accept(Kw::kDistinct);
    QueryCtx member;
    member.top = ctx.top;
    if (!QueryOperand(member)) return false;
    ctx.into_seen = ctx.into_seen || member.into_seen;
  }
  return true;
}

// SELECT ... | TABLE tbl | VALUES ROW(...), ... | '(' query_expr ')'
bool Grammar::QueryOperand(QueryCtx& ctx) {
  if (Is(Kw::kSelect)) return QuerySpec(ctx);
  if (Accept(Kw::kTable)) {
    ctx.simple = false;
    return TableName(nullptr);
  }
  if (Accept(Kw::kValues)) {
    ctx.simple = false;
    return ValuesRows(true);
  }
  if (IsType(TokenType::kLParen)) return QueryParens(ctx);
  return Fail("expected SELECT");
}

// '(' query_expr [locking] ')'
bool Grammar::QueryParens(QueryCtx& ctx) {
  if (!ExpectType(TokenType::kLParen)) return false;
  if (!QueryExpr(ctx) || !LockingClauses()) return false;
  return ExpectType(TokenType::kRParen);
}

// WITH [RECURSIVE] name [(cols)] AS subquery, ...
bool Grammar::WithClause() {
  if (!Expect(Kw::kWith)) return false;
  Accept(Kw::kRecursive);
  return CommaList([&] {
    if (!Ident()) return false;
    if (IsType(TokenType::kLParen) && !ParenIdentList()) return false;
    if (!Expect(Kw::kAs) || !Subquery()) return false;
    return true;
  });
}

// [ORDER BY order_list] [LIMIT ...]
bool Grammar::OrderByLimit() {
  if (Is(Kw::kOrder) && Is(Kw::kBy, 1)) {
    pos_ += 2;
    if (!OrderList()) return false;
  }
  if (Is(Kw::kLimit)) return Limit(true);
  return true;
}

// LIMIT n [{, | OFFSET} m], the second part only where `offset_allowed`
bool Grammar::Limit(bool offset_allowed) {
  if (!Expect(Kw::kLimit) || !LimitValue()) return false;
  if (!offset_allowed) return true;
  if (AcceptType(TokenType::kComma) || Accept(Kw::kOffset)) return LimitValue();
  return true;
}

// {FOR {UPDATE | SHARE} [OF tbl, ...] [NOWAIT | SKIP LOCKED] | LOCK IN SHARE MODE}...
bool Grammar::LockingClauses() {
  while (true) {
    if (Is(Kw::kFor) && (Is(Kw::kUpdate, 1) || Is(Kw::kShare, 1))) {
      pos_ += 2;
      if (Accept(Kw::kOf) && !TableNameList()) return false;
      if (Accept(Kw::kNowait)) continue;
      if (Is(Kw::kSkip) && Is(Kw::kLocked, 1)) pos_ += 2;
    } else if (Is(Kw::kLock) && Is(Kw::kIn, 1) && Is(Kw::kShare, 2) && Is(Kw::kMode, 3)) {
      pos_ += 4;
    } else {
      return true;
    }
  }
}

// [{FIELDS | COLUMNS} {TERMINATED | [OPTIONALLY] ENCLOSED | ESCAPED} BY 's'...]
//   [LINES {STARTING | TERMINATED} BY 's'...]
bool Grammar::FieldsLinesOptions() {
  if (Accept(Kw::kFields) || Accept(Kw::kColumns)) {
    bool any = false;
    while (true) {
      if (Is(Kw::kTerminated) || Is(Kw::kEscaped)) {
        ++pos_;
      } else if (Is(Kw::kOptionally) || Is(Kw::kEnclosed)) {
        if (Accept(Kw::kOptionally) && !Is(Kw::kEnclosed)) return Fail("expected ENCLOSED");
        ++pos_;
      } else {
        break;
      }
      if (!Expect(Kw::kBy) || !TextLiteral()) return false;
      any = true;
    }
    if (!any) return Fail("expected a field option");
  }
  if (Accept(Kw::kLines)) {
    bool any = false;
    while (Accept(Kw::kStarting) || Accept(Kw::kTerminated)) {
      if (!Expect(Kw::kBy) || !TextLiteral()) return false;
      any = true;
    }
    if (!any) return Fail("expected a line option");
  }
  return true;
}

// INTO {OUTFILE 'f' [CHARACTER SET cs] [fields/lines] | DUMPFILE 'f' | {@var | name}, ...}
bool Grammar::IntoClause() {
  if (!Expect(Kw::kInto)) return false;
  if (Accept(Kw::kOutfile)) {
    if (!TextLiteral()) return false;
    if (Is(Kw::kCharacter) && Is(Kw::kSet, 1)) {
      pos_ += 2;
      if (!CharsetName()) return false;
    } else if (Accept(Kw::kCharset) && !CharsetName()) {
      return false;
    }
    return FieldsLinesOptions();
  }
  if (Accept(Kw::kDumpfile)) return TextLiteral();
  return CommaList([&] { return AcceptType(TokenType::kUserVar) || Ident(); });
}

// SELECT [options] select_list [INTO ...] [FROM ...] [WHERE expr] [GROUP BY exprs
//   [WITH ROLLUP]] [HAVING expr] [WINDOW name AS (window_spec), ...]
bool Grammar::QuerySpec(QueryCtx& ctx) {
  if (!Expect(Kw::kSelect)) return false;
  while (true) {
    switch (Peek().keyword) {
      case Kw::kAll: case Kw::kDistinct: case Kw::kDistinctrow: case Kw::kHighPriority:
      case Kw::kStraightJoin: case Kw::kSqlSmallResult: case Kw::kSqlBigResult:
      case Kw::kSqlBufferResult: case Kw::kSqlNoCache: case Kw::kSqlCalcFoundRows:
        if (PeekType() == TokenType::kWord) {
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
  if (Accept(Kw::kWhere) && !Expr()) return false;
  if (Is(Kw::kGroup) && Is(Kw::kBy, 1)) {
    pos_ += 2;
    if (!ExprList()) return false;
    if (Is(Kw::kWith) && Is(Kw::kRollup, 1)) pos_ += 2;
  }
  if (Accept(Kw::kHaving) && !Expr()) return false;
  if (Accept(Kw::kWindow)) {
    if (!CommaList([&] {
      if (!Ident() || !Expect(Kw::kAs) || !ExpectType(TokenType::kLParen) || !WindowSpec() ||
          !ExpectType(TokenType::kRParen)) {
        return false;
      }
      return true;
    })) {
      return false;
    }
  }
  return true;
}

// {* | item} [, item]...
bool Grammar::SelectList() {
  if (AcceptType(TokenType::kStar)) {
    if (!AcceptType(TokenType::kComma)) return true;
  }
  return CommaList([&] { return SelectItem(); });
}

// tbl.* | db.tbl.* | expr [[AS] {name | 'text'}]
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

// [AS] {name | 'text'}, the alias itself required where `required`
bool Grammar::Alias(bool required) {
  if (Accept(Kw::kAs)) {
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

// FROM table_refs (DUAL names a table like any other)
bool Grammar::FromClause(QueryCtx& ctx) {
  // DUAL is no keyword: "FROM DUAL" names a table like any other.
  if (!Expect(Kw::kFrom)) return false;
  return TableRefList(ctx.out);
}

// table_ref, ...
bool Grammar::TableRefList(std::vector<TableExpr>* out) {
  return CommaList([&] {
    TableExpr e;
    if (!TableRef(out ? &e : nullptr)) return false;
    if (out) out->push_back(e);
    return true;
  });
}

// ON expr | USING (cols), required where `required`
bool Grammar::JoinCondition(bool required) {
  if (Accept(Kw::kOn)) return Expr();
  if (Accept(Kw::kUsing)) return ParenIdentList();
  if (required) return Fail("expected ON or USING");
  return true;
}

// factor {[INNER | CROSS] JOIN | STRAIGHT_JOIN | {LEFT | RIGHT} [OUTER] JOIN
//   | NATURAL [INNER | {LEFT | RIGHT} [OUTER]] JOIN} ... [ON expr | USING (cols)]
bool Grammar::TableRef(TableExpr* e) {
  NestingGuard nesting(*this);
  if (!nesting.entered()) return false;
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
      if (!Accept(Kw::kInner) && (Accept(Kw::kLeft) || Accept(Kw::kRight))) Accept(Kw::kOuter);
      if (!Expect(Kw::kJoin)) {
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
  return ok;
}

// {USE | IGNORE | FORCE} {INDEX | KEY} [FOR {JOIN | ORDER BY | GROUP BY}] ([idx, ...])...
bool Grammar::IndexHints() {
  while ((Is(Kw::kUse) || Is(Kw::kIgnore) || Is(Kw::kForce)) &&
         (Is(Kw::kIndex, 1) || Is(Kw::kKey, 1))) {
    bool use = Is(Kw::kUse);
    pos_ += 2;
    if (Accept(Kw::kFor)) {
      if (!Accept(Kw::kJoin)) {
        if (!Accept(Kw::kOrder) && !Expect(Kw::kGroup)) return false;
        if (!Expect(Kw::kBy)) return false;
      }
    }
    if (!ExpectType(TokenType::kLParen)) return false;
    if (IsType(TokenType::kRParen)) {
      if (!use) return Fail("an index list is required");
    } else {
      if (!CommaList([&] { return Accept(Kw::kPrimary) || Ident(); })) return false;
    }
    if (!ExpectType(TokenType::kRParen)) return false;
  }
  return true;
}

// PARTITION (p, ...)
bool Grammar::PartitionNames() {
  return Expect(Kw::kPartition) && ParenIdentList();
}

// tbl [PARTITION (p, ...)] [[AS] alias] [hints] | [LATERAL] subquery [AS] alias [(cols)]
//   | JSON_TABLE(...) [AS] alias | '(' table_refs ')' | '{' OJ table_ref '}'
bool Grammar::TableFactor(TableExpr* e) {
  auto alias = [&](bool required) {
    bool named = false;
    if (Accept(Kw::kAs)) {
      if (!IsIdent()) return Fail("expected an alias");
      named = true;
    } else if (IsIdent()) {
      named = true;
    } else if (required) {
      return Fail("a derived table needs an alias");
    }
    if (named) {
      if (e) {
        e->alias = IdentName(Peek());
        e->has_alias = true;
      }
      ++pos_;
    }
    return true;
  };
  if (AcceptType(TokenType::kLBrace)) {
    if (!Expect(Kw::kOj) || !TableRef(nullptr) || !ExpectType(TokenType::kRBrace)) return false;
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
    if (!TableRefList(nullptr) || !ExpectType(TokenType::kRParen)) return false;
    if (e) e->kind = TableExprKind::kParenthesized;
    return true;
  }
  if (Accept(Kw::kLateral)) {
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

// JSON_TABLE(expr, 'path' COLUMNS (...))
bool Grammar::JsonTable() {
  if (!Expect(Kw::kJsonTable) || !ExpectType(TokenType::kLParen) || !Expr() ||
      !ExpectType(TokenType::kComma) || !TextLiteral()) {
    return false;
  }
  return JsonTableColumns() && ExpectType(TokenType::kRParen);
}

// COLUMNS ({name FOR ORDINALITY | name type [COLLATE c] [EXISTS] PATH 'p' [on_empty]
//   [on_error] | NESTED [PATH] 'p' COLUMNS (...)}, ...)
bool Grammar::JsonTableColumns() {
  if (!Expect(Kw::kColumns) || !ExpectType(TokenType::kLParen)) return false;
  if (!CommaList([&] {
    if (Accept(Kw::kNested)) {
      Accept(Kw::kPath);
      if (!TextLiteral() || !JsonTableColumns()) return false;
      return true;
    }
    if (!Ident()) return false;
    if (Accept(Kw::kFor)) {
      if (!Expect(Kw::kOrdinality)) return false;
      return true;
    }
    if (!DataType()) return false;
    if (Accept(Kw::kCollate) && !IdentOrText()) return false;
    Accept(Kw::kExists);
    if (!Expect(Kw::kPath) || !TextLiteral() || !JsonOnEmptyOrError()) return false;
    return true;
  })) {
    return false;
  }
  return ExpectType(TokenType::kRParen);
}

// [ROW] '(' [value, ...] ')', ..., ROW required where `row_keyword`
bool Grammar::ValuesRows(bool row_keyword) {
  do {
    if (row_keyword && !Expect(Kw::kRow)) return false;
    if (!ExpectType(TokenType::kLParen)) return false;
    if (AcceptType(TokenType::kRParen)) continue;
    while (true) {
      // Most rows are plain literals: take those without descending through the precedence
      // levels.
      const Token first = Peek();
      size_t k = first.type == TokenType::kMinus ? 1 : 0;
      TokenType ty = k == 0 ? first.type : PeekType(1);
      bool literal = ty == TokenType::kInteger || ty == TokenType::kDecimal ||
                     ty == TokenType::kFloat ||
                     (k == 0 && (ty == TokenType::kString || ty == TokenType::kHexNumber ||
                                 (ty == TokenType::kWord && (first.keyword == Kw::kNull ||
                                                             first.keyword == Kw::kDefault))));
      TokenType after = PeekType(k + 1);
      if (literal && (after == TokenType::kComma || after == TokenType::kRParen)) {
        pos_ += k + 1;
      } else if (!ExprOrDefault()) {
        return false;
      }
      if (AcceptType(TokenType::kComma)) continue;
      if (!ExpectType(TokenType::kRParen)) return false;
      break;
    }
  } while (AcceptType(TokenType::kComma));
  return true;
}

}  // namespace quillon::sql
