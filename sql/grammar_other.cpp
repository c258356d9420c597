// Transactions, locks, XA, SET, accounts and privileges, and the smaller utility statements.
#include "sql/parser_impl.h"

namespace quillon::sql {

bool Grammar::Begin() {
  ++pos_;
  Acc(Kw::kWork);
  return true;
}

bool Grammar::CommitOrRollback(bool rollback) {
  ++pos_;
  Acc(Kw::kWork);
  if (rollback && Acc(Kw::kTo)) {
    Acc(Kw::kSavepoint);
    return Ident();
  }
  if (Acc(Kw::kAnd)) {
    Acc(Kw::kNo);
    if (!Exp(Kw::kChain)) return false;
  }
  if (Is(Kw::kNo) && Is(Kw::kRelease, 1)) {
    pos_ += 2;
  } else {
    Acc(Kw::kRelease);
  }
  return true;
}

bool Grammar::StartStmt() {
  ++pos_;
  if (!Exp(Kw::kTransaction)) return false;
  if (!Is(Kw::kWith) && !Is(Kw::kRead)) return true;
  do {
    if (Acc(Kw::kWith)) {
      if (!Exp(Kw::kConsistent) || !Exp(Kw::kSnapshot)) return false;
    } else if (Acc(Kw::kRead)) {
      if (!Acc(Kw::kOnly) && !Exp(Kw::kWrite)) return false;
    } else {
      return Fail("expected a transaction option");
    }
  } while (AccType(TokenType::kComma));
  return true;
}

bool Grammar::Savepoint() {
  ++pos_;
  return Ident();
}

bool Grammar::Release() {
  ++pos_;
  return Exp(Kw::kSavepoint) && Ident();
}

bool Grammar::Xid() {
  auto part = [&] {
    if (AccType(TokenType::kString) || AccType(TokenType::kHexNumber) ||
        AccType(TokenType::kInteger) || AccType(TokenType::kBitNumber)) {
      return true;
    }
    return Fail("expected an XA id");
  };
  if (!part()) return false;
  if (AccType(TokenType::kComma)) {
    if (!part()) return false;
    if (AccType(TokenType::kComma) && !Integer()) return false;
  }
  return true;
}

bool Grammar::Xa() {
  ++pos_;
  if (Acc(Kw::kStart) || Acc(Kw::kBegin)) {
    if (!Xid()) return false;
    if (!Acc(Kw::kJoin)) Acc(Kw::kResume);
    return true;
  }
  if (Acc(Kw::kEnd)) {
    if (!Xid()) return false;
    if (Acc(Kw::kSuspend) && Acc(Kw::kFor) && !Exp(Kw::kMigrate)) return false;
    return true;
  }
  if (Acc(Kw::kPrepare) || Acc(Kw::kRollback)) return Xid();
  if (Acc(Kw::kCommit)) {
    if (!Xid()) return false;
    if (Acc(Kw::kOne) && !Exp(Kw::kPhase)) return false;
    return true;
  }
  if (Acc(Kw::kRecover)) {
    if (Acc(Kw::kConvert) && !Exp(Kw::kXid)) return false;
    return true;
  }
  return Fail("expected an XA command");
}

bool Grammar::Lock() {
  ++pos_;
  if (Acc(Kw::kInstance)) return Exp(Kw::kFor) && Exp(Kw::kBackup);
  if (!Acc(Kw::kTables) && !Exp(Kw::kTable)) return false;
  do {
    if (!TableName(nullptr)) return false;
    if (Acc(Kw::kAs)) {
      if (!Ident()) return false;
    } else if (IsIdent()) {
      ++pos_;
    }
    if (Acc(Kw::kRead)) {
      Acc(Kw::kLocal);
    } else {
      Acc(Kw::kLowPriority);
      if (!Exp(Kw::kWrite)) return false;
    }
  } while (AccType(TokenType::kComma));
  return true;
}

bool Grammar::Unlock() {
  ++pos_;
  if (Acc(Kw::kTables) || Acc(Kw::kTable) || Acc(Kw::kInstance)) return true;
  return Fail("expected TABLES");
}

bool Grammar::SetTransaction() {
  if (!Exp(Kw::kTransaction)) return false;
  do {
    if (Acc(Kw::kIsolation)) {
      if (!Exp(Kw::kLevel)) return false;
      if (Acc(Kw::kRead)) {
        if (!Acc(Kw::kCommitted) && !Exp(Kw::kUncommitted)) return false;
      } else if (Acc(Kw::kRepeatable)) {
        if (!Exp(Kw::kRead)) return false;
      } else if (!Exp(Kw::kSerializable)) {
        return false;
      }
    } else if (Acc(Kw::kRead)) {
      if (!Acc(Kw::kOnly) && !Exp(Kw::kWrite)) return false;
    } else {
      return Fail("expected ISOLATION LEVEL or READ");
    }
  } while (AccType(TokenType::kComma));
  return true;
}

bool Grammar::SetValue() {
  if (Is(Kw::kOn) || Is(Kw::kAll) || Is(Kw::kBinary) || Is(Kw::kRow) || Is(Kw::kSystem) ||
      Is(Kw::kDefault)) {
    TokenType next = Ty(1);
    if (next == TokenType::kComma || next == TokenType::kSemicolon || next == TokenType::kEnd) {
      ++pos_;
      return true;
    }
  }
  return Expr();
}

bool Grammar::SetItem() {
  if (Acc(Kw::kNames)) {
    if (Acc(Kw::kDefault)) return true;
    if (!CharsetName()) return false;
    if (Acc(Kw::kCollate)) {
      if (Acc(Kw::kDefault)) return true;
      return IdentOrText();
    }
    return true;
  }
  if ((Is(Kw::kCharacter) && Is(Kw::kSet, 1)) || Is(Kw::kCharset)) {
    pos_ += Is(Kw::kCharset) ? 1 : 2;
    if (Acc(Kw::kDefault)) return true;
    return CharsetName();
  }
  auto assign = [&] {
    if (!AccType(TokenType::kEq) && !AccType(TokenType::kAssign)) return Fail("expected '='");
    return SetValue();
  };
  if (AccType(TokenType::kUserVar)) {
    if (!AccType(TokenType::kEq) && !AccType(TokenType::kAssign)) return Fail("expected '='");
    return Expr();
  }
  if (AccType(TokenType::kSysVarAt)) {
    if (!AnyWord()) return false;
    if (IsType(TokenType::kDot) && IsAnyWord(1)) pos_ += 2;
    return assign();
  }
  if (Is(Kw::kGlobal) || Is(Kw::kSession) || Is(Kw::kLocal) || Is(Kw::kPersist) ||
      Is(Kw::kPersistOnly)) {
    ++pos_;
  }
  if (Acc(Kw::kDefault)) {
    if (!ExpType(TokenType::kDot) || !Ident()) return false;
    return assign();
  }
  if (!Ident()) return false;
  if (IsType(TokenType::kDot) && IsIdent(1)) pos_ += 2;
  return assign();
}

bool Grammar::Set() {
  ++pos_;
  if (Is(Kw::kTransaction)) return SetTransaction();
  if ((Is(Kw::kGlobal) || Is(Kw::kSession)) && Is(Kw::kTransaction, 1)) {
    ++pos_;
    return SetTransaction();
  }
  if (Is(Kw::kPassword) && !IsType(TokenType::kEq, 1) && !IsType(TokenType::kAssign, 1) &&
      !Is(Kw::kFor, 1) && !Is(Kw::kTo, 1)) {
    return Fail("expected '='");
  }
  if (Acc(Kw::kPassword)) {
    if (Acc(Kw::kFor) && !User()) return false;
    if (Acc(Kw::kTo)) {
      if (!Exp(Kw::kRandom)) return false;
    } else {
      if (!AccType(TokenType::kEq) && !ExpType(TokenType::kAssign)) return false;
      if (!TextLiteral()) return false;
    }
    if (Acc(Kw::kReplace) && !TextLiteral()) return false;
    if (Acc(Kw::kRetain)) return Exp(Kw::kCurrent) && Exp(Kw::kPassword);
    return true;
  }
  if (Acc(Kw::kRole)) {
    if (Acc(Kw::kDefault) || Acc(Kw::kNoneWord)) return true;
    if (Acc(Kw::kAll)) return !Acc(Kw::kExcept) || RoleList();
    return RoleList();
  }
  if (Is(Kw::kDefault) && Is(Kw::kRole, 1)) {
    pos_ += 2;
    if (!Acc(Kw::kNoneWord) && !Acc(Kw::kAll) && !RoleList()) return false;
    return Exp(Kw::kTo) && UserList();
  }
  if (Is(Kw::kResource) && Is(Kw::kGroup, 1)) {
    pos_ += 2;
    if (!Ident()) return false;
    if (Acc(Kw::kFor)) {
      do {
        if (!Integer()) return false;
      } while (AccType(TokenType::kComma));
    }
    return true;
  }
  do {
    if (!SetItem()) return false;
  } while (AccType(TokenType::kComma));
  return true;
}

bool Grammar::User() {
  if (Acc(Kw::kCurrentUser)) {
    if (AccType(TokenType::kLParen)) return ExpType(TokenType::kRParen);
    return true;
  }
  if (!IdentOrText()) return false;
  if (AccType(TokenType::kUserVar)) return true;
  if (AccType(TokenType::kAt)) return IdentOrText();
  return true;
}

bool Grammar::UserList() {
  do {
    if (!User()) return false;
  } while (AccType(TokenType::kComma));
  return true;
}

bool Grammar::RoleList() { return UserList(); }

bool Grammar::Use() {
  ++pos_;
  return Ident();
}

bool Grammar::Do() {
  ++pos_;
  do {
    if (!Expr() || !Alias(false)) return false;
  } while (AccType(TokenType::kComma));
  return true;
}

bool Grammar::Call() {
  ++pos_;
  if (!QualifiedIdent()) return false;
  if (!IsType(TokenType::kLParen)) return true;
  ++pos_;
  if (AccType(TokenType::kRParen)) return true;
  return ExprList() && ExpType(TokenType::kRParen);
}

bool Grammar::Prepare() {
  ++pos_;
  if (!Ident() || !Exp(Kw::kFrom)) return false;
  if (AccType(TokenType::kUserVar)) return true;
  return TextLiteral();
}

bool Grammar::Execute() {
  ++pos_;
  if (!Ident()) return false;
  if (Acc(Kw::kUsing)) {
    do {
      if (!ExpType(TokenType::kUserVar)) return false;
    } while (AccType(TokenType::kComma));
  }
  return true;
}

bool Grammar::Deallocate() {
  ++pos_;
  return Exp(Kw::kPrepare) && Ident();
}

bool Grammar::Kill() {
  ++pos_;
  if (!Acc(Kw::kConnection)) Acc(Kw::kQuery);
  return Expr();
}

bool Grammar::LoadData() {
  ++pos_;
  if (!Acc(Kw::kData) && !Exp(Kw::kXml)) return false;
  if (!Acc(Kw::kLowPriority)) Acc(Kw::kConcurrent);
  Acc(Kw::kLocal);
  if (!Exp(Kw::kInfile) || !TextLiteral()) return false;
  if (!Acc(Kw::kReplace)) Acc(Kw::kIgnore);
  if (!Exp(Kw::kInto) || !Exp(Kw::kTable) || !TableName(nullptr)) return false;
  if (Is(Kw::kPartition) && !PartitionNames()) return false;
  if (Is(Kw::kCharacter) && Is(Kw::kSet, 1)) {
    pos_ += 2;
    if (!CharsetName()) return false;
  } else if (Acc(Kw::kCharset) && !CharsetName()) {
    return false;
  }
  if (Acc(Kw::kRows)) {
    if (!Exp(Kw::kIdentified) || !Exp(Kw::kBy) || !TextLiteral()) return false;
  }
  if (!FieldsLinesOptions()) return false;
  if (Acc(Kw::kIgnore)) {
    if (!Integer()) return false;
    if (!Acc(Kw::kLines) && !Exp(Kw::kRows)) return false;
  }
  if (AccType(TokenType::kLParen)) {
    if (!IsType(TokenType::kRParen)) {
      do {
        if (AccType(TokenType::kUserVar)) continue;
        if (!Ident()) return false;
        if (IsType(TokenType::kDot) && IsIdent(1)) pos_ += 2;
      } while (AccType(TokenType::kComma));
    }
    if (!ExpType(TokenType::kRParen)) return false;
  }
  if (Acc(Kw::kSet)) return AssignList();
  return true;
}

bool Grammar::Flush() {
  ++pos_;
  if (!Acc(Kw::kNoWriteToBinlog)) Acc(Kw::kLocal);
  if (Acc(Kw::kTable) || Acc(Kw::kTables)) {
    if (IsIdent() && !Is(Kw::kWith) && !Is(Kw::kFor)) {
      if (!TableNameList()) return false;
    }
    if (Acc(Kw::kWith)) return Exp(Kw::kRead) && Exp(Kw::kLock);
    if (Acc(Kw::kFor)) return Exp(Kw::kExport);
    return true;
  }
  do {
    if (Acc(Kw::kBinary) || Acc(Kw::kEngine) || Acc(Kw::kError) || Acc(Kw::kGeneral) ||
        Acc(Kw::kSlow)) {
      if (!Exp(Kw::kLogs)) return false;
    } else if (Acc(Kw::kRelay)) {
      if (!Exp(Kw::kLogs)) return false;
      if (Acc(Kw::kFor) && (!Exp(Kw::kChannel) || !IdentOrText())) return false;
    } else if (!(Acc(Kw::kLogs) || Acc(Kw::kHosts) || Acc(Kw::kPrivileges) ||
                 Acc(Kw::kStatus) || Acc(Kw::kUserResources) || Acc(Kw::kOptimizerCosts))) {
      return Fail("expected a FLUSH option");
    }
  } while (AccType(TokenType::kComma));
  return true;
}

bool Grammar::TableMaintenance() {
  Kw what = T().keyword;
  ++pos_;
  if (what != Kw::kCheck && what != Kw::kChecksum) {
    if (!Acc(Kw::kNoWriteToBinlog)) Acc(Kw::kLocal);
  }
  if (!Acc(Kw::kTable) && !Exp(Kw::kTables)) return false;
  if (!TableNameList()) return false;
  switch (what) {
    case Kw::kAnalyze:
      if (Is(Kw::kUpdate) || Is(Kw::kDrop)) {
        bool update = Acc(Kw::kUpdate);
        if (!update) ++pos_;
        if (!Exp(Kw::kHistogram) || !Exp(Kw::kOn) || !IdentList()) return false;
        if (update && Acc(Kw::kWith)) return Integer() && Exp(Kw::kBuckets);
      }
      return true;
    case Kw::kCheck:
      while (true) {
        if (Acc(Kw::kFor)) {
          if (!Exp(Kw::kUpgrade)) return false;
        } else if (!(Acc(Kw::kQuick) || Acc(Kw::kFast) || Acc(Kw::kMedium) ||
                     Acc(Kw::kExtended) || Acc(Kw::kChanged))) {
          return true;
        }
      }
    case Kw::kRepair:
      while (Acc(Kw::kQuick) || Acc(Kw::kExtended) || Acc(Kw::kUseFrm)) {
      }
      return true;
    case Kw::kChecksum:
      if (!Acc(Kw::kQuick)) Acc(Kw::kExtended);
      return true;
    default:
      return true;
  }
}

bool Grammar::PrivilegeList(bool* roles_only) {
  *roles_only = true;
  do {
    const Token& t = T();
    bool privilege = true;
    if (t.type != TokenType::kWord) {
      privilege = false;
    } else {
      switch (t.keyword) {
        case Kw::kAll:
          ++pos_;
          Acc(Kw::kPrivileges);
          break;
        case Kw::kSelect: case Kw::kInsert: case Kw::kUpdate: case Kw::kDelete:
        case Kw::kReferences: case Kw::kUsage: case Kw::kIndex: case Kw::kExecute:
        case Kw::kReload: case Kw::kShutdown: case Kw::kProcess: case Kw::kFile:
        case Kw::kSuper: case Kw::kEvent: case Kw::kTrigger:
          ++pos_;
          break;
        case Kw::kAlter:
          ++pos_;
          Acc(Kw::kRoutine);
          break;
        case Kw::kCreate:
          ++pos_;
          if (Acc(Kw::kTemporary)) {
            if (!Exp(Kw::kTables)) return false;
          } else if (!Acc(Kw::kView) && !Acc(Kw::kRoutine) && !Acc(Kw::kUser) &&
                     !Acc(Kw::kTablespace)) {
            Acc(Kw::kRole);
          }
          break;
        case Kw::kDrop:
          ++pos_;
          Acc(Kw::kRole);
          break;
        case Kw::kGrant:
          ++pos_;
          if (!Exp(Kw::kOption)) return false;
          break;
        case Kw::kShow:
          ++pos_;
          if (!Acc(Kw::kDatabases) && !Exp(Kw::kView)) return false;
          break;
        case Kw::kLock:
          ++pos_;
          if (!Exp(Kw::kTables)) return false;
          break;
        case Kw::kReplication:
          ++pos_;
          if (!Acc(Kw::kSlave) && !Exp(Kw::kClient)) return false;
          break;
        default:
          privilege = false;
      }
    }
    if (privilege) {
      *roles_only = false;
      if (IsType(TokenType::kLParen) && !ParenIdentList()) return false;
      continue;
    }
    if (!User()) return false;
  } while (AccType(TokenType::kComma));
  return true;
}

bool Grammar::PrivilegeLevel() {
  if (!Acc(Kw::kTable) && !Acc(Kw::kFunction)) Acc(Kw::kProcedure);
  if (AccType(TokenType::kStar)) {
    if (AccType(TokenType::kDot)) return ExpType(TokenType::kStar);
    return true;
  }
  if (!Ident()) return false;
  if (AccType(TokenType::kDot)) {
    if (AccType(TokenType::kStar)) return true;
    return Ident();
  }
  return true;
}

bool Grammar::Grant() {
  ++pos_;
  if (Acc(Kw::kProxy)) {
    if (!Exp(Kw::kOn) || !User() || !Exp(Kw::kTo) || !UserList()) return false;
    if (Acc(Kw::kWith)) return Exp(Kw::kGrant) && Exp(Kw::kOption);
    return true;
  }
  bool roles_only;
  if (!PrivilegeList(&roles_only)) return false;
  if (Acc(Kw::kOn)) {
    if (!PrivilegeLevel() || !Exp(Kw::kTo) || !UserList()) return false;
    if (Is(Kw::kWith) && Is(Kw::kGrant, 1)) {
      pos_ += 2;
      if (!Exp(Kw::kOption)) return false;
    }
    if (Acc(Kw::kAs)) {
      if (!User()) return false;
      if (Acc(Kw::kWith)) {
        if (!Exp(Kw::kRole)) return false;
        if (Acc(Kw::kDefault) || Acc(Kw::kNoneWord)) return true;
        if (Acc(Kw::kAll)) return !Acc(Kw::kExcept) || RoleList();
        return RoleList();
      }
    }
    return true;
  }
  if (!roles_only) return Fail("expected ON");
  if (!Exp(Kw::kTo) || !UserList()) return false;
  if (Acc(Kw::kWith)) return Exp(Kw::kAdmin) && Exp(Kw::kOption);
  return true;
}

bool Grammar::Revoke() {
  ++pos_;
  if (Is(Kw::kIf) && Is(Kw::kExists, 1)) pos_ += 2;
  auto tail = [&] {
    if (Acc(Kw::kIgnore)) return Exp(Kw::kUnknown) && Exp(Kw::kUser);
    return true;
  };
  if (Acc(Kw::kProxy)) {
    return Exp(Kw::kOn) && User() && Exp(Kw::kFrom) && UserList() && tail();
  }
  bool roles_only;
  if (!PrivilegeList(&roles_only)) return false;
  if (Acc(Kw::kOn)) {
    return PrivilegeLevel() && Exp(Kw::kFrom) && UserList() && tail();
  }
  return Exp(Kw::kFrom) && UserList() && tail();
}

bool Grammar::Explain() {
  ++pos_;
  if (Is(Kw::kAnalyze) && !IsType(TokenType::kDot, 1)) ++pos_;
  if (Acc(Kw::kFormat)) {
    if (!ExpType(TokenType::kEq) || !IdentOrText()) return false;
  }
  bool ok;
  if (Is(Kw::kFor) && Is(Kw::kConnection, 1)) {
    pos_ += 2;
    ok = Integer();
  } else if (Is(Kw::kSelect) || Is(Kw::kWith) || Is(Kw::kTable) || Is(Kw::kValues) ||
             Is(Kw::kInsert) || Is(Kw::kReplace) || Is(Kw::kUpdate) || Is(Kw::kDelete) ||
             IsType(TokenType::kLParen)) {
    ok = PlainStatement();
  } else {
    ok = TableName(nullptr);
    if (ok && (IsIdent() || IsType(TokenType::kString))) ++pos_;
  }
  kind_ = StatementKind::kOther;
  tables_.clear();
  return ok;
}

}  // namespace quillon::sql
