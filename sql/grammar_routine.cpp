// Stored-program bodies: compound statements, declarations, flow control and conditions.
#include "sql/parser_impl.h"

namespace quillon::sql {

bool Grammar::RoutineBody() {
  ++in_routine_;
  bool ok = ProcStatement();
  --in_routine_;
  kind_ = StatementKind::kOther;
  tables_.clear();
  return ok;
}

bool Grammar::ProcStatements(Kw end1, Kw end2, Kw end3) {
  bool any = false;
  while (!(Is(end1) || Is(end2) || Is(end3))) {
    if (!ProcStatement() || !ExpType(TokenType::kSemicolon)) return false;
    any = true;
  }
  if (!any) return Fail("expected a statement");
  return true;
}

bool Grammar::Compound() {
  if (!Exp(Kw::kBegin)) return false;
  while (Is(Kw::kDeclare)) {
    if (!Declare() || !ExpType(TokenType::kSemicolon)) return false;
  }
  while (!Is(Kw::kEnd)) {
    if (!ProcStatement() || !ExpType(TokenType::kSemicolon)) return false;
  }
  return Exp(Kw::kEnd);
}

bool Grammar::Declare() {
  if (!Exp(Kw::kDeclare)) return false;
  auto condition_value = [&] {
    if (Acc(Kw::kSqlstate)) {
      Acc(Kw::kValue);
      return TextLiteral();
    }
    return Integer();
  };
  if (Is(Kw::kContinue) || Is(Kw::kExit) || Is(Kw::kUndo)) {
    if (Is(Kw::kHandler, 1)) {
      pos_ += 2;
      if (!Exp(Kw::kFor)) return false;
      do {
        if (Acc(Kw::kSqlwarning) || Acc(Kw::kSqlexception)) continue;
        if (Is(Kw::kNot) && Is(Kw::kFound, 1)) {
          pos_ += 2;
          continue;
        }
        if (Is(Kw::kSqlstate) || IsInteger()) {
          if (!condition_value()) return false;
          continue;
        }
        if (!Ident()) return false;
      } while (AccType(TokenType::kComma));
      return ProcStatement();
    }
  }
  if (!Ident()) return false;
  if (Acc(Kw::kCondition)) return Exp(Kw::kFor) && condition_value();
  if (Acc(Kw::kCursor)) {
    if (!Exp(Kw::kFor)) return false;
    QueryCtx ctx;
    return QueryExpr(ctx) && LockingClauses();
  }
  while (AccType(TokenType::kComma)) {
    if (!Ident()) return false;
  }
  if (!DataType()) return false;
  if (Acc(Kw::kCollate) && !CharsetName()) return false;
  if (Acc(Kw::kDefault)) return Expr();
  return true;
}

bool Grammar::SignalStmt(bool resignal) {
  ++pos_;
  if (Acc(Kw::kSqlstate)) {
    Acc(Kw::kValue);
    if (!TextLiteral()) return false;
  } else if (IsIdent() && !Is(Kw::kSet)) {
    ++pos_;
  } else if (!resignal) {
    return Fail("expected SQLSTATE or a condition");
  }
  if (Acc(Kw::kSet)) {
    do {
      if (!AnyWord() || !ExpType(TokenType::kEq) || !Expr()) return false;
    } while (AccType(TokenType::kComma));
  }
  return true;
}

bool Grammar::DiagnosticsStmt() {
  ++pos_;
  if (!Acc(Kw::kCurrent)) Acc(Kw::kStacked);
  if (!Exp(Kw::kDiagnostics)) return false;
  auto target = [&] {
    if (AccType(TokenType::kUserVar)) return true;
    return Ident();
  };
  if (Acc(Kw::kCondition)) {
    if (!Expr()) return false;
    do {
      if (!target() || !ExpType(TokenType::kEq) || !AnyWord()) return false;
    } while (AccType(TokenType::kComma));
    return true;
  }
  do {
    if (!target() || !ExpType(TokenType::kEq)) return false;
    if (!Acc(Kw::kNumber) && !Exp(Kw::kRowCount)) return false;
  } while (AccType(TokenType::kComma));
  return true;
}

bool Grammar::ProcStatement() {
  if (!Enter()) return false;
  bool ok = [&] {
    bool labeled = IsIdent() && IsType(TokenType::kColon, 1);
    if (labeled) pos_ += 2;
    auto end_label = [&] {
      if (labeled && IsIdent()) ++pos_;
      return true;
    };
    if (Is(Kw::kBegin)) return Compound() && end_label();
    if (Acc(Kw::kLoop)) {
      return ProcStatements(Kw::kEnd, Kw::kEnd, Kw::kEnd) && Exp(Kw::kEnd) && Exp(Kw::kLoop) &&
             end_label();
    }
    if (Acc(Kw::kWhile)) {
      return Expr() && Exp(Kw::kDo) && ProcStatements(Kw::kEnd, Kw::kEnd, Kw::kEnd) &&
             Exp(Kw::kEnd) && Exp(Kw::kWhile) && end_label();
    }
    if (Acc(Kw::kRepeat)) {
      return ProcStatements(Kw::kUntil, Kw::kUntil, Kw::kUntil) && Exp(Kw::kUntil) && Expr() &&
             Exp(Kw::kEnd) && Exp(Kw::kRepeat) && end_label();
    }
    if (labeled) return Fail("a label must precede BEGIN or a loop");
    if (Acc(Kw::kIf)) {
      if (!Expr() || !Exp(Kw::kThen) || !ProcStatements(Kw::kElseif, Kw::kElse, Kw::kEnd)) {
        return false;
      }
      while (Acc(Kw::kElseif)) {
        if (!Expr() || !Exp(Kw::kThen) || !ProcStatements(Kw::kElseif, Kw::kElse, Kw::kEnd)) {
          return false;
        }
      }
      if (Acc(Kw::kElse) && !ProcStatements(Kw::kEnd, Kw::kEnd, Kw::kEnd)) return false;
      return Exp(Kw::kEnd) && Exp(Kw::kIf);
    }
    if (Acc(Kw::kCase)) {
      if (!Is(Kw::kWhen) && !Expr()) return false;
      if (!Is(Kw::kWhen)) return Fail("expected WHEN");
      while (Acc(Kw::kWhen)) {
        if (!Expr() || !Exp(Kw::kThen) || !ProcStatements(Kw::kWhen, Kw::kElse, Kw::kEnd)) {
          return false;
        }
      }
      if (Acc(Kw::kElse) && !ProcStatements(Kw::kEnd, Kw::kEnd, Kw::kEnd)) return false;
      return Exp(Kw::kEnd) && Exp(Kw::kCase);
    }
    if (Acc(Kw::kLeave) || Acc(Kw::kIterate)) return Ident();
    if (Acc(Kw::kReturn)) return Expr();
    if (Acc(Kw::kOpen) || Acc(Kw::kClose)) return Ident();
    if (Acc(Kw::kFetch)) {
      if (Acc(Kw::kNext)) {
        if (!Exp(Kw::kFrom)) return false;
      } else {
        Acc(Kw::kFrom);
      }
      if (!Ident() || !Exp(Kw::kInto)) return false;
      return IdentList();
    }
    if (Is(Kw::kSignal)) return SignalStmt(false);
    if (Is(Kw::kResignal)) return SignalStmt(true);
    if (Is(Kw::kGet)) return DiagnosticsStmt();
    return PlainStatement();
  }();
  Leave();
  return ok;
}

}  // namespace quillon::sql
