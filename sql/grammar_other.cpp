// Transactions, locks, XA, SET, accounts and privileges, and the smaller utility statements.
#include "sql/parser_impl.h"

namespace quillon::sql {

// BEGIN [WORK]
bool Grammar::Begin() {
  // The first token is stepped over without being checked, so this method must only be entered
  // with BEGIN at pos_. The same precondition holds for every method here that opens with ++pos_
  // on the statement keyword.
  ++pos_;
  Accept(Kw::kWork);
  return true;
}

// COMMIT [WORK] [AND [NO] CHAIN] [[NO] RELEASE]; ROLLBACK likewise, or ROLLBACK [WORK]
//   TO [SAVEPOINT] s
bool Grammar::CommitOrRollback(bool rollback) {
  ++pos_;
  Accept(Kw::kWork);
  // Only ROLLBACK tries TO. After the savepoint name nothing more is read, so AND CHAIN or RELEASE
  // after it is left for the caller.
  if (rollback && Accept(Kw::kTo)) {
    Accept(Kw::kSavepoint);
    return Ident();
  }
  // Once AND is taken, NO stays optional but CHAIN becomes mandatory.
  if (Accept(Kw::kAnd)) {
    Accept(Kw::kNo);
    if (!Expect(Kw::kChain)) return false;
  }
  // This looks two tokens ahead, so NO is consumed only as part of NO RELEASE. In COMMIT NO CHAIN,
  // where AND is missing, NO is left unconsumed and the method still returns true.
  if (Is(Kw::kNo) && Is(Kw::kRelease, 1)) {
    pos_ += 2;
  } else {
    Accept(Kw::kRelease);
  }
  return true;
}

// START TRANSACTION [{WITH CONSISTENT SNAPSHOT | READ {ONLY | WRITE}}, ...]
bool Grammar::StartStmt() {
  ++pos_;
  if (!Expect(Kw::kTransaction)) return false;
  // With neither WITH nor READ next there are no options and the statement is complete. This keeps
  // the item lambda, which fails on any other token, from running.
  if (!Is(Kw::kWith) && !Is(Kw::kRead)) return true;
  return CommaList([&] {
    if (Accept(Kw::kWith)) {
      if (!Expect(Kw::kConsistent) || !Expect(Kw::kSnapshot)) return false;
    } else if (Accept(Kw::kRead)) {
      // ONLY is tried silently and WRITE through Expect, so only a READ followed by neither word
      // fails.
      if (!Accept(Kw::kOnly) && !Expect(Kw::kWrite)) return false;
    } else {
      return Fail("expected a transaction option");
    }
    return true;
  });
}

// SAVEPOINT s
bool Grammar::Savepoint() {
  ++pos_;
  return Ident();
}

// RELEASE SAVEPOINT s
bool Grammar::Release() {
  ++pos_;
  return Expect(Kw::kSavepoint) && Ident();
}

// gtrid [, bqual [, format]], each a string, hex, integer or bit number
bool Grammar::Xid() {
  // Each XA id part is a single token of one of four literal types. The || chain stops at the
  // first type that matches.
  auto part = [&] {
    if (AcceptType(TokenType::kString) || AcceptType(TokenType::kHexNumber) ||
        AcceptType(TokenType::kInteger) || AcceptType(TokenType::kBitNumber)) {
      return true;
    }
    return Fail("expected an XA id");
  };
  if (!part()) return false;
  // The third part is looked for only after a second comma, and unlike the first two it must be an
  // integer. For example, 'a','b',1 consumes five tokens.
  if (AcceptType(TokenType::kComma)) {
    if (!part()) return false;
    if (AcceptType(TokenType::kComma) && !Integer()) return false;
  }
  return true;
}

// XA {START | BEGIN} xid [JOIN | RESUME] | XA END xid [SUSPEND [FOR MIGRATE]]
//   | XA PREPARE xid | XA COMMIT xid [ONE PHASE] | XA ROLLBACK xid | XA RECOVER [CONVERT XID]
bool Grammar::Xa() {
  ++pos_;
  if (Accept(Kw::kStart) || Accept(Kw::kBegin)) {
    if (!Xid()) return false;
    // JOIN and RESUME exclude each other, so at most one of them is taken.
    if (!Accept(Kw::kJoin)) Accept(Kw::kResume);
    return true;
  }
  if (Accept(Kw::kEnd)) {
    if (!Xid()) return false;
    // SUSPEND alone is complete. FOR is tried only after SUSPEND, because && short-circuits, and
    // once taken it commits to MIGRATE.
    if (Accept(Kw::kSuspend) && Accept(Kw::kFor) && !Expect(Kw::kMigrate)) return false;
    return true;
  }
  // PREPARE and ROLLBACK take nothing after the xid.
  if (Accept(Kw::kPrepare) || Accept(Kw::kRollback)) return Xid();
  if (Accept(Kw::kCommit)) {
    if (!Xid()) return false;
    // ONE must be followed by PHASE. Without ONE the statement ends at the xid.
    if (Accept(Kw::kOne) && !Expect(Kw::kPhase)) return false;
    return true;
  }
  if (Accept(Kw::kRecover)) {
    if (Accept(Kw::kConvert) && !Expect(Kw::kXid)) return false;
    return true;
  }
  return Fail("expected an XA command");
}

// LOCK {TABLES | TABLE} tbl [[AS] alias] {READ [LOCAL] | [LOW_PRIORITY] WRITE}, ...
//   | LOCK INSTANCE FOR BACKUP
bool Grammar::Lock() {
  ++pos_;
  // LOCK INSTANCE takes no table list and must end in FOR BACKUP.
  if (Accept(Kw::kInstance)) return Expect(Kw::kFor) && Expect(Kw::kBackup);
  if (!Accept(Kw::kTables) && !Expect(Kw::kTable)) return false;
  return CommaList([&] {
    if (!TableName(nullptr)) return false;
    // With AS an alias identifier is required. Without AS, any identifier token in this position
    // is taken as the alias.
    if (Accept(Kw::kAs)) {
      if (!Ident()) return false;
    } else if (IsIdent()) {
      ++pos_;
    }
    // A lock type is mandatory: anything other than READ must reach WRITE, optionally after
    // LOW_PRIORITY.
    if (Accept(Kw::kRead)) {
      Accept(Kw::kLocal);
    } else {
      Accept(Kw::kLowPriority);
      if (!Expect(Kw::kWrite)) return false;
    }
    return true;
  });
}

// UNLOCK {TABLES | TABLE | INSTANCE}
bool Grammar::Unlock() {
  ++pos_;
  // TABLE and INSTANCE are accepted as well, although the error text names only TABLES.
  if (Accept(Kw::kTables) || Accept(Kw::kTable) || Accept(Kw::kInstance)) return true;
  return Fail("expected TABLES");
}

// TRANSACTION {ISOLATION LEVEL level | READ {ONLY | WRITE}}, ...
bool Grammar::SetTransaction() {
  // There is no leading ++pos_. Set has already consumed SET and any scope word, leaving
  // TRANSACTION at pos_.
  if (!Expect(Kw::kTransaction)) return false;
  return CommaList([&] {
    if (Accept(Kw::kIsolation)) {
      if (!Expect(Kw::kLevel)) return false;
      // This accepts READ COMMITTED, READ UNCOMMITTED, REPEATABLE READ or SERIALIZABLE. Any other
      // word fails on the SERIALIZABLE expectation.
      if (Accept(Kw::kRead)) {
        if (!Accept(Kw::kCommitted) && !Expect(Kw::kUncommitted)) return false;
      } else if (Accept(Kw::kRepeatable)) {
        if (!Expect(Kw::kRead)) return false;
      } else if (!Expect(Kw::kSerializable)) {
        return false;
      }
    } else if (Accept(Kw::kRead)) {
      if (!Accept(Kw::kOnly) && !Expect(Kw::kWrite)) return false;
    } else {
      return Fail("expected ISOLATION LEVEL or READ");
    }
    return true;
  });
}

// expr | DEFAULT | ON | ALL | BINARY | ROW | SYSTEM (the last ones as bare words)
bool Grammar::SetValue() {
  // These words count as bare values only when they make up the whole value, that is, when a
  // comma, semicolon or end token follows. For example, x = ON consumes ON here, while ROW(1,2) is
  // handed to Expr because '(' follows ROW.
  if (Is(Kw::kOn) || Is(Kw::kAll) || Is(Kw::kBinary) || Is(Kw::kRow) || Is(Kw::kSystem) ||
      Is(Kw::kDefault)) {
    TokenType next = PeekType(1);
    if (next == TokenType::kComma || next == TokenType::kSemicolon || next == TokenType::kEnd) {
      ++pos_;
      return true;
    }
  }
  return Expr();
}

// NAMES {DEFAULT | cs [COLLATE c]} | {CHARACTER SET | CHARSET} cs | @var {= | :=} value
//   | [GLOBAL | SESSION | PERSIST | ...] name = value | @@[scope.]name = value
bool Grammar::SetItem() {
  // NAMES DEFAULT ends at once. Otherwise a charset is read, optionally followed by COLLATE with
  // DEFAULT, a name or text.
  if (Accept(Kw::kNames)) {
    if (Accept(Kw::kDefault)) return true;
    if (!CharsetName()) return false;
    if (Accept(Kw::kCollate)) {
      if (Accept(Kw::kDefault)) return true;
      return IdentOrText();
    }
    return true;
  }
  // CHARACTER SET is two tokens and CHARSET is one, and pos_ advances by the matching count.
  if ((Is(Kw::kCharacter) && Is(Kw::kSet, 1)) || Is(Kw::kCharset)) {
    pos_ += Is(Kw::kCharset) ? 1 : 2;
    if (Accept(Kw::kDefault)) return true;
    return CharsetName();
  }
  // This assignment is shared by the system-variable and plain-name forms. It takes = or :=, then
  // SetValue, so the bare words are allowed there.
  auto assign = [&] {
    if (!AcceptType(TokenType::kEq) && !AcceptType(TokenType::kAssign)) return Fail("expected '='");
    return SetValue();
  };
  // A user variable takes a plain Expr rather than SetValue, so the bare-word forms do not apply
  // to it.
  if (AcceptType(TokenType::kUserVar)) {
    if (!AcceptType(TokenType::kEq) && !AcceptType(TokenType::kAssign)) return Fail("expected '='");
    return Expr();
  }
  if (AcceptType(TokenType::kSysVarAt)) {
    // The name is read with AnyWord rather than Ident. A dot is consumed only with a word after
    // it, so @@session.sql_mode takes three tokens after @@.
    if (!AnyWord()) return false;
    if (IsType(TokenType::kDot) && IsAnyWord(1)) pos_ += 2;
    return assign();
  }
  // An optional scope word is taken once; LOCAL is included.
  if (Is(Kw::kGlobal) || Is(Kw::kSession) || Is(Kw::kLocal) || Is(Kw::kPersist) ||
      Is(Kw::kPersistOnly)) {
    ++pos_;
  }
  // After any scope word, DEFAULT must be followed by a dot and an identifier before the
  // assignment.
  if (Accept(Kw::kDefault)) {
    if (!ExpectType(TokenType::kDot) || !Ident()) return false;
    return assign();
  }
  if (!Ident()) return false;
  // The dot is consumed only together with a following identifier, so in "x." the dot is left in
  // place and assign rejects it.
  if (IsType(TokenType::kDot) && IsIdent(1)) pos_ += 2;
  return assign();
}

// SET [GLOBAL | SESSION] TRANSACTION ... | SET PASSWORD [FOR user] {= 'p' | TO RANDOM} ...
//   | SET ROLE ... | SET DEFAULT ROLE ... TO users | SET RESOURCE GROUP g [FOR n, ...]
//   | SET item, ...
bool Grammar::Set() {
  ++pos_;
  // TRANSACTION is left unconsumed because SetTransaction expects it.
  if (Is(Kw::kTransaction)) return SetTransaction();
  // GLOBAL or SESSION is consumed here only when TRANSACTION follows. Otherwise it stays in place
  // for SetItem to read as a variable scope.
  if ((Is(Kw::kGlobal) || Is(Kw::kSession)) && Is(Kw::kTransaction, 1)) {
    ++pos_;
    return SetTransaction();
  }
  // PASSWORD followed by none of =, :=, FOR or TO is rejected early with an '=' message. Without
  // this check, the branch below would take PASSWORD and report the missing ':=' instead.
  if (Is(Kw::kPassword) && !IsType(TokenType::kEq, 1) && !IsType(TokenType::kAssign, 1) &&
      !Is(Kw::kFor, 1) && !Is(Kw::kTo, 1)) {
    return Fail("expected '='");
  }
  if (Accept(Kw::kPassword)) {
    if (Accept(Kw::kFor) && !User()) return false;
    if (Accept(Kw::kTo)) {
      if (!Expect(Kw::kRandom)) return false;
    } else {
      if (!AcceptType(TokenType::kEq) && !ExpectType(TokenType::kAssign)) return false;
      if (!TextLiteral()) return false;
    }
    // REPLACE 'old' may precede RETAIN CURRENT PASSWORD, and RETAIN ends the clause.
    if (Accept(Kw::kReplace) && !TextLiteral()) return false;
    if (Accept(Kw::kRetain)) return Expect(Kw::kCurrent) && Expect(Kw::kPassword);
    return true;
  }
  if (Accept(Kw::kRole)) {
    // DEFAULT and NONE stand alone. After ALL, a missing EXCEPT makes the expression true;
    // otherwise a role list must follow.
    if (Accept(Kw::kDefault) || Accept(Kw::kNoneWord)) return true;
    if (Accept(Kw::kAll)) return !Accept(Kw::kExcept) || RoleList();
    return RoleList();
  }
  // Both words are required. A lone DEFAULT falls through to SetItem.
  if (Is(Kw::kDefault) && Is(Kw::kRole, 1)) {
    pos_ += 2;
    // NONE, ALL or a role list must come first, and TO with users is then mandatory.
    if (!Accept(Kw::kNoneWord) && !Accept(Kw::kAll) && !RoleList()) return false;
    return Expect(Kw::kTo) && UserList();
  }
  if (Is(Kw::kResource) && Is(Kw::kGroup, 1)) {
    pos_ += 2;
    if (!Ident()) return false;
    if (Accept(Kw::kFor)) {
      // FOR takes a comma list of integers.
      if (!CommaList([&] { return Integer(); })) return false;
    }
    return true;
  }
  // Anything else is a list of assignments, e.g. @a = 1, GLOBAL x = ON.
  return CommaList([&] { return SetItem(); });
}

// CURRENT_USER[()] | name[@host] | 'name'@'host'
bool Grammar::User() {
  if (Accept(Kw::kCurrentUser)) {
    // Parentheses after CURRENT_USER are optional but must be empty.
    if (AcceptType(TokenType::kLParen)) return ExpectType(TokenType::kRParen);
    return true;
  }
  if (!IdentOrText()) return false;
  // A host that follows the name as a single user-variable token is taken whole. A separate '@'
  // token must be followed by a name or text.
  if (AcceptType(TokenType::kUserVar)) return true;
  if (AcceptType(TokenType::kAt)) return IdentOrText();
  return true;
}

// user, ...
bool Grammar::UserList() {
  return CommaList([&] { return User(); });
}

// role, ...
bool Grammar::RoleList() { return UserList(); }

// USE db
bool Grammar::Use() {
  ++pos_;
  return Ident();
}

// DO expr [[AS] alias], ...
bool Grammar::Do() {
  ++pos_;
  // Alias(false) makes the alias optional for each expression.
  return CommaList([&] { return Expr() && Alias(false); });
}

// CALL [db.]proc [([expr, ...])]
bool Grammar::Call() {
  ++pos_;
  if (!QualifiedIdent()) return false;
  // Without parentheses the call is complete, and empty parentheses are accepted as well.
  if (!IsType(TokenType::kLParen)) return true;
  ++pos_;
  if (AcceptType(TokenType::kRParen)) return true;
  return ExprList() && ExpectType(TokenType::kRParen);
}

// PREPARE name FROM {'text' | @var}
bool Grammar::Prepare() {
  ++pos_;
  if (!Ident() || !Expect(Kw::kFrom)) return false;
  // The statement text comes from either a user variable or a text literal.
  if (AcceptType(TokenType::kUserVar)) return true;
  return TextLiteral();
}

// EXECUTE name [USING @var, ...]
bool Grammar::Execute() {
  ++pos_;
  if (!Ident()) return false;
  if (Accept(Kw::kUsing)) {
    // Every USING item must be a user variable token.
    if (!CommaList([&] { return ExpectType(TokenType::kUserVar); })) return false;
  }
  return true;
}

// DEALLOCATE PREPARE name
bool Grammar::Deallocate() {
  ++pos_;
  return Expect(Kw::kPrepare) && Ident();
}

// KILL [CONNECTION | QUERY] expr
bool Grammar::Kill() {
  ++pos_;
  // At most one of CONNECTION or QUERY is taken, and the id may be any expression.
  if (!Accept(Kw::kConnection)) Accept(Kw::kQuery);
  return Expr();
}

// LOAD {DATA | XML} [LOW_PRIORITY | CONCURRENT] [LOCAL] INFILE 'f' [REPLACE | IGNORE]
//   INTO TABLE tbl [PARTITION (...)] [CHARACTER SET cs] [fields/lines] [IGNORE n {LINES | ROWS}]
//   [(cols)] [SET assignments]
bool Grammar::LoadData() {
  ++pos_;
  if (!Accept(Kw::kData) && !Expect(Kw::kXml)) return false;
  // At most one of LOW_PRIORITY or CONCURRENT is taken.
  if (!Accept(Kw::kLowPriority)) Accept(Kw::kConcurrent);
  Accept(Kw::kLocal);
  if (!Expect(Kw::kInfile) || !TextLiteral()) return false;
  // This REPLACE or IGNORE handles duplicates. The later IGNORE n LINES is a separate clause tried
  // after the field options.
  if (!Accept(Kw::kReplace)) Accept(Kw::kIgnore);
  if (!Expect(Kw::kInto) || !Expect(Kw::kTable) || !TableName(nullptr)) return false;
  // The check comes first because PartitionNames insists on the PARTITION keyword.
  if (Is(Kw::kPartition) && !PartitionNames()) return false;
  if (Is(Kw::kCharacter) && Is(Kw::kSet, 1)) {
    pos_ += 2;
    if (!CharsetName()) return false;
  } else if (Accept(Kw::kCharset) && !CharsetName()) {
    return false;
  }
  // ROWS IDENTIFIED BY 'text' must come before the field and line options.
  if (Accept(Kw::kRows)) {
    if (!Expect(Kw::kIdentified) || !Expect(Kw::kBy) || !TextLiteral()) return false;
  }
  if (!FieldsLinesOptions()) return false;
  if (Accept(Kw::kIgnore)) {
    if (!Integer()) return false;
    // The count must be followed by LINES or ROWS.
    if (!Accept(Kw::kLines) && !Expect(Kw::kRows)) return false;
  }
  // The column list may be empty. Each item is a user variable or a column name with an optional
  // qualifier.
  if (AcceptType(TokenType::kLParen)) {
    if (!IsType(TokenType::kRParen)) {
      if (!CommaList([&] {
        if (AcceptType(TokenType::kUserVar)) return true;
        if (!Ident()) return false;
        if (IsType(TokenType::kDot) && IsIdent(1)) pos_ += 2;
        return true;
      })) {
        return false;
      }
    }
    if (!ExpectType(TokenType::kRParen)) return false;
  }
  if (Accept(Kw::kSet)) return AssignList();
  return true;
}

// FLUSH [NO_WRITE_TO_BINLOG | LOCAL] {TABLES [tbls] [WITH READ LOCK | FOR EXPORT]
//   | option, ...}
bool Grammar::Flush() {
  ++pos_;
  // At most one of NO_WRITE_TO_BINLOG or LOCAL is taken.
  if (!Accept(Kw::kNoWriteToBinlog)) Accept(Kw::kLocal);
  if (Accept(Kw::kTable) || Accept(Kw::kTables)) {
    // A table list is read only when an identifier other than WITH or FOR is next, since those two
    // words open the trailing clauses.
    if (IsIdent() && !Is(Kw::kWith) && !Is(Kw::kFor)) {
      if (!TableNameList()) return false;
    }
    // WITH READ LOCK and FOR EXPORT are alternatives, and each one ends the statement.
    if (Accept(Kw::kWith)) return Expect(Kw::kRead) && Expect(Kw::kLock);
    if (Accept(Kw::kFor)) return Expect(Kw::kExport);
    return true;
  }
  return CommaList([&] {
    // These five words need LOGS. RELAY LOGS may also name a channel, and the remaining options
    // are single words.
    if (Accept(Kw::kBinary) || Accept(Kw::kEngine) || Accept(Kw::kError) || Accept(Kw::kGeneral) ||
        Accept(Kw::kSlow)) {
      if (!Expect(Kw::kLogs)) return false;
    } else if (Accept(Kw::kRelay)) {
      if (!Expect(Kw::kLogs)) return false;
      if (Accept(Kw::kFor) && (!Expect(Kw::kChannel) || !IdentOrText())) return false;
    } else if (!(Accept(Kw::kLogs) || Accept(Kw::kHosts) || Accept(Kw::kPrivileges) ||
                 Accept(Kw::kStatus) || Accept(Kw::kUserResources) || Accept(Kw::kOptimizerCosts))) {
      return Fail("expected a FLUSH option");
    }
    return true;
  });
}

// {ANALYZE | OPTIMIZE | REPAIR} [NO_WRITE_TO_BINLOG | LOCAL] TABLE tbls [options]
//   | {CHECK | CHECKSUM} TABLE tbls [options]
bool Grammar::TableMaintenance() {
  // The statement keyword is saved before being skipped because the allowed options depend on it.
  Kw what = Peek().keyword;
  ++pos_;
  // CHECK and CHECKSUM do not take NO_WRITE_TO_BINLOG or LOCAL.
  if (what != Kw::kCheck && what != Kw::kChecksum) {
    if (!Accept(Kw::kNoWriteToBinlog)) Accept(Kw::kLocal);
  }
  if (!Accept(Kw::kTable) && !Expect(Kw::kTables)) return false;
  if (!TableNameList()) return false;
  switch (what) {
    case Kw::kAnalyze:
      // The update flag records which form was seen, because WITH n BUCKETS belongs only to UPDATE
      // HISTOGRAM. For DROP, the keyword is skipped by hand.
      if (Is(Kw::kUpdate) || Is(Kw::kDrop)) {
        bool update = Accept(Kw::kUpdate);
        if (!update) ++pos_;
        if (!Expect(Kw::kHistogram) || !Expect(Kw::kOn) || !IdentList()) return false;
        if (update && Accept(Kw::kWith)) return Integer() && Expect(Kw::kBuckets);
      }
      return true;
    case Kw::kCheck:
      // This takes any number of CHECK options in any order, repeats included, and returns at the
      // first other token. FOR must be followed by UPGRADE.
      while (true) {
        if (Accept(Kw::kFor)) {
          if (!Expect(Kw::kUpgrade)) return false;
        } else if (!(Accept(Kw::kQuick) || Accept(Kw::kFast) || Accept(Kw::kMedium) ||
                     Accept(Kw::kExtended) || Accept(Kw::kChanged))) {
          return true;
        }
      }
    case Kw::kRepair:
      // The loop body is empty because the condition itself consumes the options.
      while (Accept(Kw::kQuick) || Accept(Kw::kExtended) || Accept(Kw::kUseFrm)) {
      }
      return true;
    case Kw::kChecksum:
      // CHECKSUM takes at most one of QUICK or EXTENDED.
      if (!Accept(Kw::kQuick)) Accept(Kw::kExtended);
      return true;
    // OPTIMIZE and any other keyword take no trailing options.
    default:
      return true;
  }
}

// privilege [(cols)], ... (roles_only: every item could be a role name)
bool Grammar::PrivilegeList(bool* roles_only) {
  *roles_only = true;
  // A word that names a known privilege is consumed with its extra words. Anything else is parsed
  // as a user or role, so roles_only stays true only when no item was a privilege.
  do {
    const Token& t = Peek();
    bool privilege = true;
    // A non-word token, such as a quoted name, can only be a role.
    if (t.type != TokenType::kWord) {
      privilege = false;
    } else {
      switch (t.keyword) {
        case Kw::kAll:
          ++pos_;
          Accept(Kw::kPrivileges);
          break;
        case Kw::kSelect: case Kw::kInsert: case Kw::kUpdate: case Kw::kDelete:
        case Kw::kReferences: case Kw::kUsage: case Kw::kIndex: case Kw::kExecute:
        case Kw::kReload: case Kw::kShutdown: case Kw::kProcess: case Kw::kFile:
        case Kw::kSuper: case Kw::kEvent: case Kw::kTrigger:
          ++pos_;
          break;
        case Kw::kAlter:
          ++pos_;
          Accept(Kw::kRoutine);
          break;
        // CREATE may stand alone or be followed by one object word. Only TEMPORARY insists on a
        // further word, TABLES.
        case Kw::kCreate:
          ++pos_;
          if (Accept(Kw::kTemporary)) {
            if (!Expect(Kw::kTables)) return false;
          } else if (!Accept(Kw::kView) && !Accept(Kw::kRoutine) && !Accept(Kw::kUser) &&
                     !Accept(Kw::kTablespace)) {
            Accept(Kw::kRole);
          }
          break;
        case Kw::kDrop:
          ++pos_;
          Accept(Kw::kRole);
          break;
        case Kw::kGrant:
          ++pos_;
          if (!Expect(Kw::kOption)) return false;
          break;
        case Kw::kShow:
          ++pos_;
          if (!Accept(Kw::kDatabases) && !Expect(Kw::kView)) return false;
          break;
        case Kw::kLock:
          ++pos_;
          if (!Expect(Kw::kTables)) return false;
          break;
        case Kw::kReplication:
          ++pos_;
          if (!Accept(Kw::kSlave) && !Expect(Kw::kClient)) return false;
          break;
        // An unknown word becomes a role, so in GRANT r1 TO u, r1 is parsed through User.
        default:
          privilege = false;
      }
    }
    if (privilege) {
      *roles_only = false;
      // A column list may follow a privilege, e.g. SELECT (a, b).
      if (IsType(TokenType::kLParen) && !ParenIdentList()) return false;
      // In a do-while, continue jumps to the condition, so the comma test still runs.
      continue;
    }
    if (!User()) return false;
  } while (AcceptType(TokenType::kComma));
  return true;
}

// [TABLE | FUNCTION | PROCEDURE] {* | *.* | db.* | db.tbl | tbl}
bool Grammar::PrivilegeLevel() {
  // At most one object type word is taken.
  if (!Accept(Kw::kTable) && !Accept(Kw::kFunction)) Accept(Kw::kProcedure);
  // This accepts * or *.*. A name is followed by .* or .name, or stands alone.
  if (AcceptType(TokenType::kStar)) {
    if (AcceptType(TokenType::kDot)) return ExpectType(TokenType::kStar);
    return true;
  }
  if (!Ident()) return false;
  if (AcceptType(TokenType::kDot)) {
    if (AcceptType(TokenType::kStar)) return true;
    return Ident();
  }
  return true;
}

// GRANT PROXY ON user TO users [WITH GRANT OPTION] | GRANT privileges ON level TO users
//   [WITH GRANT OPTION] [AS user ...] | GRANT roles TO users [WITH ADMIN OPTION]
bool Grammar::Grant() {
  ++pos_;
  if (Accept(Kw::kProxy)) {
    if (!Expect(Kw::kOn) || !User() || !Expect(Kw::kTo) || !UserList()) return false;
    if (Accept(Kw::kWith)) return Expect(Kw::kGrant) && Expect(Kw::kOption);
    return true;
  }
  bool roles_only;
  if (!PrivilegeList(&roles_only)) return false;
  if (Accept(Kw::kOn)) {
    if (!PrivilegeLevel() || !Expect(Kw::kTo) || !UserList()) return false;
    // WITH is consumed only together with GRANT; any other WITH is left unconsumed.
    if (Is(Kw::kWith) && Is(Kw::kGrant, 1)) {
      pos_ += 2;
      if (!Expect(Kw::kOption)) return false;
    }
    // AS user may be followed by WITH ROLE, which offers the same choices as SET ROLE.
    if (Accept(Kw::kAs)) {
      if (!User()) return false;
      if (Accept(Kw::kWith)) {
        if (!Expect(Kw::kRole)) return false;
        if (Accept(Kw::kDefault) || Accept(Kw::kNoneWord)) return true;
        if (Accept(Kw::kAll)) return !Accept(Kw::kExcept) || RoleList();
        return RoleList();
      }
    }
    return true;
  }
  // Without ON, the list must have held role names only. For example, GRANT SELECT TO u fails here
  // while GRANT r1 TO u goes on.
  if (!roles_only) return Fail("expected ON");
  if (!Expect(Kw::kTo) || !UserList()) return false;
  if (Accept(Kw::kWith)) return Expect(Kw::kAdmin) && Expect(Kw::kOption);
  return true;
}

// REVOKE [IF EXISTS] {privileges ON level | ALL [PRIVILEGES], GRANT OPTION | PROXY ON user
//   | roles} FROM users [IGNORE UNKNOWN USER]
bool Grammar::Revoke() {
  ++pos_;
  if (Is(Kw::kIf) && Is(Kw::kExists, 1)) pos_ += 2;
  // All three REVOKE forms share this optional IGNORE UNKNOWN USER ending.
  auto tail = [&] {
    if (Accept(Kw::kIgnore)) return Expect(Kw::kUnknown) && Expect(Kw::kUser);
    return true;
  };
  if (Accept(Kw::kProxy)) {
    return Expect(Kw::kOn) && User() && Expect(Kw::kFrom) && UserList() && tail();
  }
  bool roles_only;
  if (!PrivilegeList(&roles_only)) return false;
  if (Accept(Kw::kOn)) {
    return PrivilegeLevel() && Expect(Kw::kFrom) && UserList() && tail();
  }
  // Unlike Grant, roles_only is not checked here, so a privilege list without ON, such as ALL,
  // GRANT OPTION, is accepted.
  return Expect(Kw::kFrom) && UserList() && tail();
}

// {EXPLAIN | DESCRIBE | DESC} [ANALYZE] [FORMAT = f] {FOR CONNECTION n | statement
//   | tbl [col | 'pattern']}
bool Grammar::Explain() {
  ++pos_;
  // ANALYZE counts as an option unless a dot follows it, in which case it begins a qualified table
  // name.
  if (Is(Kw::kAnalyze) && !IsType(TokenType::kDot, 1)) ++pos_;
  if (Accept(Kw::kFormat)) {
    // FORMAT must be written with '='.
    if (!ExpectType(TokenType::kEq) || !IdentOrText()) return false;
  }
  bool ok;
  if (Is(Kw::kFor) && Is(Kw::kConnection, 1)) {
    pos_ += 2;
    ok = Integer();
  } else if (Is(Kw::kSelect) || Is(Kw::kWith) || Is(Kw::kTable) || Is(Kw::kValues) ||
             Is(Kw::kInsert) || Is(Kw::kReplace) || Is(Kw::kUpdate) || Is(Kw::kDelete) ||
             IsType(TokenType::kLParen)) {
    // Statements starting with these words or '(' are parsed as full statements.
    ok = PlainStatement();
  } else {
    ok = TableName(nullptr);
    // After the table, at most one identifier or string token is taken as a column or pattern.
    if (ok && (IsIdent() || IsType(TokenType::kString))) ++pos_;
  }
  // Whatever the inner parse set is discarded: kind_ becomes kOther and the collected tables are
  // cleared, so an explained SELECT is not reported as a SELECT.
  kind_ = StatementKind::kOther;
  tables_.clear();
  return ok;
}

}  // namespace quillon::sql
