// Stored-program bodies: compound statements, declarations, flow control and conditions.
#include "sql/parser_impl.h"

namespace quillon::sql {

// The body of a stored routine, trigger or event: one statement of a stored program.
bool Grammar::RoutineBody() {
  ++in_routine_;
  bool ok = ProcStatement();
  --in_routine_;
  kind_ = StatementKind::kOther;
  tables_.clear();
  return ok;
}

// {statement ';'}... up to one of the end keywords, at least one
bool Grammar::ProcStatements(Kw end1, Kw end2, Kw end3) {
  bool any = false;
  while (!(Is(end1) || Is(end2) || Is(end3))) {
    if (!ProcStatement() || !ExpectType(TokenType::kSemicolon)) return false;
    any = true;
  }
  if (!any) return Fail("expected a statement");
  return true;
}

// BEGIN {DECLARE ... ';'}... {statement ';'}... END
bool Grammar::Compound() {
  if (!Expect(Kw::kBegin)) return false;
  while (Is(Kw::kDeclare)) {
    if (!Declare() || !ExpectType(TokenType::kSemicolon)) return false;
  }
  while (!Is(Kw::kEnd)) {
    if (!ProcStatement() || !ExpectType(TokenType::kSemicolon)) return false;
  }
  return Expect(Kw::kEnd);
}

// DECLARE {names type [DEFAULT expr] | name CONDITION FOR {SQLSTATE [VALUE] s | n}
//   | name CURSOR FOR query | {CONTINUE | EXIT | UNDO} HANDLER FOR conditions statement}
bool Grammar::Declare() {
  if (!Expect(Kw::kDeclare)) return false;
  auto condition_value = [&] {
    if (Accept(Kw::kSqlstate)) {
      Accept(Kw::kValue);
      return TextLiteral();
    }
    return Integer();
  };
  if (Is(Kw::kContinue) || Is(Kw::kExit) || Is(Kw::kUndo)) {
    if (Is(Kw::kHandler, 1)) {
      pos_ += 2;
      if (!Expect(Kw::kFor)) return false;
      if (!CommaList([&] {
        if (Accept(Kw::kSqlwarning) || Accept(Kw::kSqlexception)) return true;
        if (Is(Kw::kNot) && Is(Kw::kFound, 1)) {
          pos_ += 2;
          return true;
        }
        if (Is(Kw::kSqlstate) || IsInteger()) {
          if (!condition_value()) return false;
          return true;
        }
        if (!Ident()) return false;
        return true;
      })) {
        return false;
      }
      return ProcStatement();
    }
  }
  if (!Ident()) return false;
  if (Accept(Kw::kCondition)) return Expect(Kw::kFor) && condition_value();
  if (Accept(Kw::kCursor)) {
    if (!Expect(Kw::kFor)) return false;
    QueryCtx ctx;
    return QueryExpr(ctx) && LockingClauses();
  }
  while (AcceptType(TokenType::kComma)) {
    if (!Ident()) return false;
  }
  if (!DataType()) return false;
  if (Accept(Kw::kCollate) && !CharsetName()) return false;
  if (Accept(Kw::kDefault)) return Expr();
  return true;
}

// SIGNAL {SQLSTATE [VALUE] 's' | condition} [SET item = value, ...]; RESIGNAL with the
//   condition optional
bool Grammar::SignalStmt(bool resignal) {
  ++pos_;
  if (Accept(Kw::kSqlstate)) {
    Accept(Kw::kValue);
    if (!TextLiteral()) return false;
  } else if (IsIdent() && !Is(Kw::kSet)) {
    ++pos_;
  } else if (!resignal) {
    return Fail("expected SQLSTATE or a condition");
  }
  if (Accept(Kw::kSet)) {
    if (!CommaList([&] { return AnyWord() && ExpectType(TokenType::kEq) && Expr(); })) return false;
  }
  return true;
}

// GET [CURRENT | STACKED] DIAGNOSTICS {target = item, ... | CONDITION n target = item, ...}
bool Grammar::DiagnosticsStmt() {
  ++pos_;
  if (!Accept(Kw::kCurrent)) Accept(Kw::kStacked);
  if (!Expect(Kw::kDiagnostics)) return false;
  auto target = [&] {
    if (AcceptType(TokenType::kUserVar)) return true;
    return Ident();
  };
  if (Accept(Kw::kCondition)) {
    if (!Expr()) return false;
    return CommaList([&] { return target() && ExpectType(TokenType::kEq) && AnyWord(); });
  }
  return CommaList([&] {
    if (!target() || !ExpectType(TokenType::kEq)) return false;
    if (!Accept(Kw::kNumber) && !Expect(Kw::kRowCount)) return false;
    return true;
  });
}

// [label:] {BEGIN ... END | LOOP ... END LOOP | REPEAT ... UNTIL e END REPEAT
//   | WHILE e DO ... END WHILE | IF ... END IF | CASE ... END CASE | LEAVE l | ITERATE l
//   | RETURN e | OPEN c | FETCH ... | CLOSE c | SIGNAL ... | GET DIAGNOSTICS ... | statement} [label]
bool Grammar::ProcStatement() {
  NestingGuard nesting(*this);
  if (!nesting.entered()) return false;
  bool labeled = IsIdent() && IsType(TokenType::kColon, 1);
  if (labeled) pos_ += 2;
  auto end_label = [&] {
    if (labeled && IsIdent()) ++pos_;
    return true;
  };
  if (Is(Kw::kBegin)) return Compound() && end_label();
  if (Accept(Kw::kLoop)) {
    return ProcStatements(Kw::kEnd, Kw::kEnd, Kw::kEnd) && Expect(Kw::kEnd) && Expect(Kw::kLoop) &&
           end_label();
  }
  if (Accept(Kw::kWhile)) {
    return Expr() && Expect(Kw::kDo) && ProcStatements(Kw::kEnd, Kw::kEnd, Kw::kEnd) &&
           Expect(Kw::kEnd) && Expect(Kw::kWhile) && end_label();
  }
  if (Accept(Kw::kRepeat)) {
    return ProcStatements(Kw::kUntil, Kw::kUntil, Kw::kUntil) && Expect(Kw::kUntil) && Expr() &&
           Expect(Kw::kEnd) && Expect(Kw::kRepeat) && end_label();
  }
  if (labeled) return Fail("a label must precede BEGIN or a loop");
  if (Accept(Kw::kIf)) {
    if (!Expr() || !Expect(Kw::kThen) || !ProcStatements(Kw::kElseif, Kw::kElse, Kw::kEnd)) {
      return false;
    }
    while (Accept(Kw::kElseif)) {
      if (!Expr() || !Expect(Kw::kThen) || !ProcStatements(Kw::kElseif, Kw::kElse, Kw::kEnd)) {
        return false;
      }
    }
    if (Accept(Kw::kElse) && !ProcStatements(Kw::kEnd, Kw::kEnd, Kw::kEnd)) return false;
    return Expect(Kw::kEnd) && Expect(Kw::kIf);
  }
  if (Accept(Kw::kCase)) {
    if (!Is(Kw::kWhen) && !Expr()) return false;
    if (!Is(Kw::kWhen)) return Fail("expected WHEN");
    while (Accept(Kw::kWhen)) {
      if (!Expr() || !Expect(Kw::kThen) || !ProcStatements(Kw::kWhen, Kw::kElse, Kw::kEnd)) {
        return false;
      }
    }
    if (Accept(Kw::kElse) && !ProcStatements(Kw::kEnd, Kw::kEnd, Kw::kEnd)) return false;
    return Expect(Kw::kEnd) && Expect(Kw::kCase);
  }
  if (Accept(Kw::kLeave) || Accept(Kw::kIterate)) return Ident();
  if (Accept(Kw::kReturn)) return Expr();
  if (Accept(Kw::kOpen) || Accept(Kw::kClose)) return Ident();
  if (Accept(Kw::kFetch)) {
    if (Accept(Kw::kNext)) {
      if (!Expect(Kw::kFrom)) return false;
    } else {
      Accept(Kw::kFrom);
    }
    if (!Ident() || !Expect(Kw::kInto)) return false;
    return IdentList();
  }
  if (Is(Kw::kSignal)) return SignalStmt(false);
  if (Is(Kw::kResignal)) return SignalStmt(true);
  if (Is(Kw::kGet)) return DiagnosticsStmt();
  return PlainStatement();
}

}  // namespace quillon::sql
