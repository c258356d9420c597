// Schema changes: tables, databases, indexes, views, accounts and stored programs.
#include "sql/parser_impl.h"

namespace quillon::sql {
namespace {

bool IsIntegerTypeKeyword(Kw kw) {
  switch (kw) {
    case Kw::kTinyint: case Kw::kSmallint: case Kw::kMediumint: case Kw::kInt: case Kw::kInteger:
    case Kw::kBigint: case Kw::kInt1: case Kw::kInt2: case Kw::kInt3: case Kw::kInt4:
    case Kw::kInt8: case Kw::kMiddleint:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ALGORITHM [=] and LOCK [=] of ALTER TABLE, CREATE INDEX and DROP INDEX: the parser itself
// rejects a value it does not know.
bool Grammar::AlgorithmOrLock() {
  bool algorithm = Acc(Kw::kAlgorithm);
  if (!algorithm && !Exp(Kw::kLock)) return false;
  EqOpt();
  if (Acc(Kw::kDefault)) return true;
  if (!IsIdent()) return Fail("expected a value");
  std::string_view value = Text(T());
  auto same = [&](std::string_view word) {
    if (value.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      char c = value[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != word[i]) return false;
    }
    return true;
  };
  bool known = algorithm ? (same("INSTANT") || same("INPLACE") || same("COPY"))
                         : (same("NONE") || same("SHARED") || same("EXCLUSIVE"));
  if (!known) return Fail(algorithm ? "unknown ALGORITHM" : "unknown LOCK type");
  ++pos_;
  return true;
}

bool Grammar::Definer() {
  if (!Acc(Kw::kDefiner)) return true;
  return ExpType(TokenType::kEq) && User();
}

bool Grammar::ViewPrefix() {
  if (Acc(Kw::kAlgorithm)) {
    if (!ExpType(TokenType::kEq)) return false;
    if (!Acc(Kw::kUndefined) && !Acc(Kw::kMerge) && !Exp(Kw::kTemptable)) return false;
  }
  if (!Definer()) return false;
  if (Is(Kw::kSql) && Is(Kw::kSecurity, 1)) {
    pos_ += 2;
    if (!Acc(Kw::kDefiner) && !Exp(Kw::kInvoker)) return false;
  }
  return true;
}

bool Grammar::ViewTail() {
  if (!Exp(Kw::kView) || !TableName(nullptr)) return false;
  if (IsType(TokenType::kLParen) && !ParenIdentList()) return false;
  if (!Exp(Kw::kAs)) return false;
  QueryCtx ctx;
  if (!QueryExpr(ctx)) return false;
  if (Is(Kw::kWith)) {
    ++pos_;
    if (!Acc(Kw::kCascaded)) Acc(Kw::kLocal);
    return Exp(Kw::kCheck) && Exp(Kw::kOption);
  }
  return true;
}

bool Grammar::Create() {
  ++pos_;
  bool ok = [&] {
    if (Is(Kw::kOr) && Is(Kw::kReplace, 1)) {
      pos_ += 2;
      return ViewPrefix() && ViewTail();
    }
    if (Is(Kw::kTemporary) || Is(Kw::kTable)) return CreateTable();
    if (Is(Kw::kDatabase) || Is(Kw::kSchema)) return CreateDatabase();
    if (Is(Kw::kUnique) || Is(Kw::kFulltext) || Is(Kw::kSpatial) || Is(Kw::kIndex)) {
      return CreateIndex();
    }
    if (Acc(Kw::kUser)) return CreateUser();
    if (Acc(Kw::kRole)) {
      if (Is(Kw::kIf)) {
        if (!Exp(Kw::kIf) || !Exp(Kw::kNot) || !Exp(Kw::kExists)) return false;
      }
      return RoleList();
    }
    if (Is(Kw::kAggregate) || (Is(Kw::kFunction) && IsIdent(1) && Is(Kw::kReturns, 2)) ||
        (Is(Kw::kFunction) && Is(Kw::kIf, 1) && Is(Kw::kReturns, 5))) {
      Acc(Kw::kAggregate);
      if (!Exp(Kw::kFunction)) return false;
      if (Is(Kw::kIf) && (!Exp(Kw::kIf) || !Exp(Kw::kNot) || !Exp(Kw::kExists))) return false;
      if (!Ident() || !Exp(Kw::kReturns)) return false;
      if (!(Acc(Kw::kString) || Acc(Kw::kInt) || Acc(Kw::kInteger) || Acc(Kw::kReal) ||
            Acc(Kw::kDecimal))) {
        return Fail("expected a return type");
      }
      return Exp(Kw::kSoname) && TextLiteral();
    }
    bool view_only = Is(Kw::kAlgorithm) || (Is(Kw::kSql) && Is(Kw::kSecurity, 1));
    if (view_only) return ViewPrefix() && ViewTail();
    if (!Definer()) return false;
    if (Is(Kw::kSql) && Is(Kw::kSecurity, 1)) return ViewPrefix() && ViewTail();
    if (Is(Kw::kView)) return ViewTail();
    if (Acc(Kw::kProcedure)) return CreateRoutine(false);
    if (Acc(Kw::kFunction)) return CreateRoutine(true);
    if (Acc(Kw::kTrigger)) return CreateTrigger();
    if (Acc(Kw::kEvent)) return CreateEvent();
    return Fail("unknown CREATE statement");
  }();
  kind_ = StatementKind::kOther;
  tables_.clear();
  return ok;
}

bool Grammar::CreateTable() {
  Acc(Kw::kTemporary);
  if (!Exp(Kw::kTable)) return false;
  if (Is(Kw::kIf) && (!Exp(Kw::kIf) || !Exp(Kw::kNot) || !Exp(Kw::kExists))) return false;
  if (!TableName(nullptr)) return false;
  create_table_named_ = true;
  if (Acc(Kw::kLike)) return TableName(nullptr);
  if (IsType(TokenType::kLParen) && Is(Kw::kLike, 1)) {
    pos_ += 2;
    return TableName(nullptr) && ExpType(TokenType::kRParen);
  }
  if (IsType(TokenType::kLParen) && !StartsParenQuery()) {
    ++pos_;
    do {
      if (!TableElement()) return false;
    } while (AccType(TokenType::kComma));
    if (!ExpType(TokenType::kRParen)) return false;
  }
  if (!TableOptions(true)) return false;
  if (Is(Kw::kPartition) && !PartitionBy()) return false;
  if (!Acc(Kw::kIgnore)) Acc(Kw::kReplace);
  Acc(Kw::kAs);
  if (StartsQuery() || IsType(TokenType::kLParen)) {
    QueryCtx ctx;
    if (!QueryExpr(ctx) || !LockingClauses()) return false;
  }
  return true;
}

bool Grammar::TableElement() {
  bool handled;
  bool ok = ConstraintDef(&handled);
  if (handled) return ok;
  return Ident() && ColumnDefinition();
}

bool Grammar::KeyPartList() {
  if (!ExpType(TokenType::kLParen)) return false;
  do {
    if (IsType(TokenType::kLParen)) {
      ++pos_;
      if (!Expr() || !ExpType(TokenType::kRParen)) return false;
    } else {
      if (!Ident()) return false;
      if (AccType(TokenType::kLParen) && (!Integer() || !ExpType(TokenType::kRParen))) {
        return false;
      }
    }
    if (!Acc(Kw::kAsc)) Acc(Kw::kDesc);
  } while (AccType(TokenType::kComma));
  return ExpType(TokenType::kRParen);
}

bool Grammar::IndexOptions() {
  while (true) {
    if (Acc(Kw::kKeyBlockSize)) {
      EqOpt();
      if (!Integer()) return false;
    } else if (Acc(Kw::kUsing) || Acc(Kw::kType)) {
      if (!Acc(Kw::kBtree) && !Acc(Kw::kHash) && !Exp(Kw::kRtree)) return false;
    } else if (Acc(Kw::kComment)) {
      if (!TextLiteral()) return false;
    } else if (Acc(Kw::kVisible) || Acc(Kw::kInvisible)) {
    } else if (Is(Kw::kWith) && Is(Kw::kParser, 1)) {
      pos_ += 2;
      if (!Ident()) return false;
    } else if (Acc(Kw::kEngineAttribute) || Acc(Kw::kSecondaryEngineAttribute)) {
      EqOpt();
      if (!TextLiteral()) return false;
    } else {
      return true;
    }
  }
}

bool Grammar::ConstraintDef(bool* handled) {
  *handled = true;
  auto index_name = [&] {
    if (IsIdent() && !IsType(TokenType::kLParen)) ++pos_;
    return true;
  };
  auto using_type = [&] {
    if (Acc(Kw::kUsing) || Acc(Kw::kType)) {
      if (!Acc(Kw::kBtree) && !Acc(Kw::kHash) && !Exp(Kw::kRtree)) return false;
    }
    return true;
  };
  if (Acc(Kw::kIndex) || Acc(Kw::kKey)) {
    return index_name() && using_type() && KeyPartList() && IndexOptions();
  }
  if (Acc(Kw::kFulltext) || Acc(Kw::kSpatial)) {
    if (!Acc(Kw::kIndex)) Acc(Kw::kKey);
    return index_name() && KeyPartList() && IndexOptions();
  }
  bool constraint = false;
  if (Acc(Kw::kConstraint)) {
    constraint = true;
    if (IsIdent()) ++pos_;
  }
  if (Acc(Kw::kPrimary)) {
    if (!Exp(Kw::kKey)) return false;
    return index_name() && using_type() && KeyPartList() && IndexOptions();
  }
  if (Acc(Kw::kUnique)) {
    if (!Acc(Kw::kIndex)) Acc(Kw::kKey);
    return index_name() && using_type() && KeyPartList() && IndexOptions();
  }
  if (Acc(Kw::kForeign)) {
    if (!Exp(Kw::kKey)) return false;
    return index_name() && KeyPartList() && References();
  }
  if (Acc(Kw::kCheck)) {
    if (!ExpType(TokenType::kLParen) || !Expr() || !ExpType(TokenType::kRParen)) return false;
    if (Is(Kw::kNot) && Is(Kw::kEnforced, 1)) {
      pos_ += 2;
    } else {
      Acc(Kw::kEnforced);
    }
    return true;
  }
  if (constraint) return Fail("expected a constraint");
  *handled = false;
  return false;
}

bool Grammar::References() {
  if (!Exp(Kw::kReferences) || !TableName(nullptr)) return false;
  if (IsType(TokenType::kLParen) && !ParenIdentList()) return false;
  if (Acc(Kw::kMatch)) {
    if (!Acc(Kw::kFull) && !Acc(Kw::kPartial) && !Exp(Kw::kSimple)) return false;
  }
  while (Is(Kw::kOn) && (Is(Kw::kDelete, 1) || Is(Kw::kUpdate, 1))) {
    pos_ += 2;
    if (Acc(Kw::kRestrict) || Acc(Kw::kCascade)) continue;
    if (Acc(Kw::kSet)) {
      if (!Acc(Kw::kNull) && !Exp(Kw::kDefault)) return false;
      continue;
    }
    if (!Exp(Kw::kNo) || !Exp(Kw::kAction)) return false;
  }
  return true;
}

bool Grammar::DataType() {
  auto len = [&](bool two) {
    if (!AccType(TokenType::kLParen)) return true;
    if (!Integer()) return false;
    if (two && AccType(TokenType::kComma) && !Integer()) return false;
    return ExpType(TokenType::kRParen);
  };
  auto required_len = [&] {
    return ExpType(TokenType::kLParen) && Integer() && ExpType(TokenType::kRParen);
  };
  auto flags = [&] {
    while (Acc(Kw::kSigned) || Acc(Kw::kUnsigned) || Acc(Kw::kZerofill)) {
    }
    return true;
  };
  Kw kw = Ty() == TokenType::kWord ? T().keyword : Kw::kNone;
  if (IsIntegerTypeKeyword(kw)) {
    ++pos_;
    return len(false) && flags();
  }
  switch (kw) {
    case Kw::kReal:
    case Kw::kFloat8:
      ++pos_;
      return len(true) && flags();
    case Kw::kDouble:
      ++pos_;
      Acc(Kw::kPrecision);
      return len(true) && flags();
    case Kw::kFloat:
    case Kw::kFloat4:
    case Kw::kDecimal:
    case Kw::kDec:
    case Kw::kNumeric:
    case Kw::kFixed:
      ++pos_;
      return len(true) && flags();
    case Kw::kBit:
      ++pos_;
      return len(false);
    case Kw::kBool:
    case Kw::kBoolean:
    case Kw::kSerial:
    case Kw::kDate:
    case Kw::kJson:
    case Kw::kTinyblob:
    case Kw::kMediumblob:
    case Kw::kLongblob:
    case Kw::kGeometry:
    case Kw::kPoint:
    case Kw::kLinestring:
    case Kw::kPolygon:
    case Kw::kMultipoint:
    case Kw::kMultilinestring:
    case Kw::kMultipolygon:
    case Kw::kGeometrycollection:
    case Kw::kGeomcollection:
      ++pos_;
      return true;
    case Kw::kChar:
    case Kw::kCharacter:
      ++pos_;
      if (Acc(Kw::kVarying)) return required_len() && CharsetSpec();
      return len(false) && CharsetSpec();
    case Kw::kNchar:
      ++pos_;
      if (Acc(Kw::kVarchar) || Acc(Kw::kVarying)) return required_len() && (Acc(Kw::kBinary), true);
      if (!len(false)) return false;
      Acc(Kw::kBinary);
      return true;
    case Kw::kNational:
      ++pos_;
      if (Acc(Kw::kVarchar)) return required_len() && (Acc(Kw::kBinary), true);
      if (!Acc(Kw::kChar) && !Exp(Kw::kCharacter)) return false;
      if (Acc(Kw::kVarying)) return required_len() && (Acc(Kw::kBinary), true);
      if (!len(false)) return false;
      Acc(Kw::kBinary);
      return true;
    case Kw::kVarchar:
    case Kw::kVarcharacter:
      ++pos_;
      return required_len() && CharsetSpec();
    case Kw::kNvarchar:
      ++pos_;
      if (!required_len()) return false;
      Acc(Kw::kBinary);
      return true;
    case Kw::kBinary:
      ++pos_;
      return len(false);
    case Kw::kVarbinary:
      ++pos_;
      return required_len();
    case Kw::kBlob:
      ++pos_;
      return len(false);
    case Kw::kLong:
      ++pos_;
      if (Acc(Kw::kVarbinary)) return true;
      if (!Acc(Kw::kVarchar)) Acc(Kw::kVarcharacter);
      return CharsetSpec();
    case Kw::kTinytext:
    case Kw::kMediumtext:
    case Kw::kLongtext:
      ++pos_;
      return CharsetSpec();
    case Kw::kText:
      ++pos_;
      return len(false) && CharsetSpec();
    case Kw::kEnum:
    case Kw::kSet:
      ++pos_;
      if (!ExpType(TokenType::kLParen)) return false;
      do {
        if (!TextLiteral()) return false;
      } while (AccType(TokenType::kComma));
      return ExpType(TokenType::kRParen) && CharsetSpec();
    case Kw::kTime:
    case Kw::kDatetime:
    case Kw::kTimestamp:
    case Kw::kYear:
      ++pos_;
      return len(false);
    default:
      return Fail("expected a data type");
  }
}

bool Grammar::ColumnDefinition() {
  if (!DataType()) return false;
  return ColumnAttributes();
}

bool Grammar::ColumnAttributes() {
  auto now_fn = [&] {
    if (Acc(Kw::kCurrentTimestamp) || Acc(Kw::kLocaltime) || Acc(Kw::kLocaltimestamp)) {
      if (AccType(TokenType::kLParen)) {
        if (AccType(TokenType::kRParen)) return true;
        return Integer() && ExpType(TokenType::kRParen);
      }
      return true;
    }
    if (Is(Kw::kNow) && IsType(TokenType::kLParen, 1)) {
      pos_ += 2;
      if (AccType(TokenType::kRParen)) return true;
      return Integer() && ExpType(TokenType::kRParen);
    }
    return Fail("expected CURRENT_TIMESTAMP");
  };
  while (true) {
    if (Is(Kw::kNot) && Is(Kw::kNull, 1)) {
      pos_ += 2;
    } else if (Is(Kw::kNot) && Is(Kw::kSecondary, 1)) {
      pos_ += 2;
    } else if (Is(Kw::kNot) && Is(Kw::kEnforced, 1)) {
      pos_ += 2;
    } else if (Acc(Kw::kNull) || Acc(Kw::kAutoIncrement) || Acc(Kw::kVisible) ||
               Acc(Kw::kInvisible) || Acc(Kw::kEnforced)) {
    } else if (Acc(Kw::kDefault)) {
      if (IsType(TokenType::kLParen)) {
        ++pos_;
        if (!Expr() || !ExpType(TokenType::kRParen)) return false;
      } else if (IsType(TokenType::kPlus) || IsType(TokenType::kMinus)) {
        ++pos_;
        if (!Number()) return false;
      } else if (Is(Kw::kCurrentTimestamp) || Is(Kw::kLocaltime) || Is(Kw::kLocaltimestamp) ||
                 (Is(Kw::kNow) && IsType(TokenType::kLParen, 1))) {
        if (!now_fn()) return false;
      } else {
        bool handled;
        if (!Literal(&handled)) return handled ? false : Fail("expected a default value");
      }
    } else if (Is(Kw::kOn) && Is(Kw::kUpdate, 1)) {
      pos_ += 2;
      if (!now_fn()) return false;
    } else if (Is(Kw::kSerial) && Is(Kw::kDefault, 1)) {
      pos_ += 2;
      if (!Exp(Kw::kValue)) return false;
    } else if (Acc(Kw::kPrimary)) {
      if (!Exp(Kw::kKey)) return false;
    } else if (Acc(Kw::kKey)) {
    } else if (Acc(Kw::kUnique)) {
      Acc(Kw::kKey);
    } else if (Acc(Kw::kComment)) {
      if (!TextLiteral()) return false;
    } else if (Acc(Kw::kCollate)) {
      if (!CharsetName()) return false;
    } else if (Acc(Kw::kColumnFormat)) {
      if (!Acc(Kw::kFixed) && !Acc(Kw::kDynamic) && !Exp(Kw::kDefault)) return false;
    } else if (Acc(Kw::kStorage)) {
      if (!Acc(Kw::kDisk) && !Acc(Kw::kMemory) && !Exp(Kw::kDefault)) return false;
    } else if (Acc(Kw::kSrid)) {
      if (!Integer()) return false;
    } else if (Is(Kw::kConstraint) || Is(Kw::kCheck)) {
      if (Acc(Kw::kConstraint) && IsIdent()) ++pos_;
      if (!Exp(Kw::kCheck) || !ExpType(TokenType::kLParen) || !Expr() ||
          !ExpType(TokenType::kRParen)) {
        return false;
      }
    } else if (Acc(Kw::kEngineAttribute) || Acc(Kw::kSecondaryEngineAttribute)) {
      EqOpt();
      if (!TextLiteral()) return false;
    } else if (Is(Kw::kReferences)) {
      if (!References()) return false;
    } else if (Is(Kw::kGenerated) || Is(Kw::kAs)) {
      if (Acc(Kw::kGenerated) && !Exp(Kw::kAlways)) return false;
      if (!Exp(Kw::kAs) || !ExpType(TokenType::kLParen) || !Expr() ||
          !ExpType(TokenType::kRParen)) {
        return false;
      }
      if (!Acc(Kw::kVirtual)) Acc(Kw::kStored);
    } else if ((Is(Kw::kCharacter) && Is(Kw::kSet, 1)) || Is(Kw::kCharset)) {
      if (!CharsetSpec()) return false;
    } else {
      return true;
    }
  }
}

bool Grammar::TableOption(bool* handled) {
  *handled = true;
  auto value_number = [&] {
    EqOpt();
    return Integer();
  };
  auto value_text = [&] {
    EqOpt();
    return TextLiteral();
  };
  auto value_name = [&] {
    EqOpt();
    if (Acc(Kw::kDefault)) return true;
    return IdentOrText();
  };
  auto value_number_or_default = [&] {
    EqOpt();
    if (Acc(Kw::kDefault)) return true;
    return Integer();
  };
  bool had_default = false;
  if (Is(Kw::kDefault) &&
      (Is(Kw::kCharset, 1) || Is(Kw::kCharacter, 1) || Is(Kw::kCollate, 1) ||
       Is(Kw::kEncryption, 1))) {
    ++pos_;
    had_default = true;
  }
  if (Is(Kw::kCharacter) && Is(Kw::kSet, 1)) {
    pos_ += 2;
    EqOpt();
    if (Acc(Kw::kDefault)) return true;
    return CharsetName();
  }
  if (Acc(Kw::kCharset)) {
    EqOpt();
    if (Acc(Kw::kDefault)) return true;
    return CharsetName();
  }
  if (Acc(Kw::kCollate)) {
    EqOpt();
    if (Acc(Kw::kDefault)) return true;
    return CharsetName();
  }
  if (Acc(Kw::kEncryption)) return value_text();
  if (had_default) return Fail("expected CHARACTER SET or COLLATE");
  const Token& t = T();
  if (t.type != TokenType::kWord) {
    *handled = false;
    return false;
  }
  switch (t.keyword) {
    case Kw::kEngine:
    case Kw::kSecondaryEngine:
      ++pos_;
      EqOpt();
      if (Acc(Kw::kNull)) return true;
      return IdentOrText();
    case Kw::kAutoIncrement: case Kw::kAvgRowLength: case Kw::kChecksum:
    case Kw::kTableChecksum: case Kw::kDelayKeyWrite: case Kw::kKeyBlockSize:
    case Kw::kMaxRows: case Kw::kMinRows:
      ++pos_;
      return value_number();
    case Kw::kAutoextendSize:
      ++pos_;
      EqOpt();
      if (AccType(TokenType::kInteger)) return true;
      return Ident();
    case Kw::kComment: case Kw::kCompression: case Kw::kConnection: case Kw::kPassword:
    case Kw::kEngineAttribute: case Kw::kSecondaryEngineAttribute:
      ++pos_;
      return value_text();
    case Kw::kData:
    case Kw::kIndex:
      if (!Is(Kw::kDirectory, 1)) break;
      pos_ += 2;
      return value_text();
    case Kw::kInsertMethod:
      ++pos_;
      EqOpt();
      if (Acc(Kw::kNo) || Acc(Kw::kFirst) || Acc(Kw::kLast)) return true;
      return Fail("expected NO, FIRST or LAST");
    case Kw::kPackKeys: case Kw::kStatsAutoRecalc: case Kw::kStatsPersistent:
    case Kw::kStatsSamplePages:
      ++pos_;
      return value_number_or_default();
    case Kw::kRowFormat:
      ++pos_;
      return value_name();
    case Kw::kTablespace:
      ++pos_;
      EqOpt();
      if (!Ident()) return false;
      if (Acc(Kw::kStorage) && !Acc(Kw::kDisk) && !Exp(Kw::kMemory)) return false;
      return true;
    case Kw::kStorage:
      ++pos_;
      if (Acc(Kw::kDisk) || Acc(Kw::kMemory)) return true;
      return Fail("expected DISK or MEMORY");
    case Kw::kUnion:
      ++pos_;
      EqOpt();
      if (!ExpType(TokenType::kLParen)) return false;
      if (!IsType(TokenType::kRParen) && !TableNameList()) return false;
      return ExpType(TokenType::kRParen);
    case Kw::kStart:
      if (!Is(Kw::kTransaction, 1)) break;
      pos_ += 2;
      return true;
    default:
      break;
  }
  *handled = false;
  return false;
}

bool Grammar::TableOptions(bool commas) {
  while (true) {
    ParseMark m = Mark();
    bool comma = commas && AccType(TokenType::kComma);
    bool handled;
    bool ok = TableOption(&handled);
    if (!handled) {
      if (comma) Restore(m);
      return true;
    }
    if (!ok) return false;
  }
}

bool Grammar::PartitionOptions() {
  while (true) {
    if (Acc(Kw::kStorage)) {
      if (!Exp(Kw::kEngine)) return false;
      EqOpt();
      if (!IdentOrText()) return false;
    } else if (Acc(Kw::kEngine)) {
      EqOpt();
      if (!IdentOrText()) return false;
    } else if (Acc(Kw::kComment)) {
      EqOpt();
      if (!TextLiteral()) return false;
    } else if ((Is(Kw::kData) || Is(Kw::kIndex)) && Is(Kw::kDirectory, 1)) {
      pos_ += 2;
      EqOpt();
      if (!TextLiteral()) return false;
    } else if (Acc(Kw::kMaxRows) || Acc(Kw::kMinRows) || Acc(Kw::kNodegroup)) {
      EqOpt();
      if (!Integer()) return false;
    } else if (Acc(Kw::kTablespace)) {
      EqOpt();
      if (!Ident()) return false;
    } else {
      return true;
    }
  }
}

bool Grammar::PartitionDefinition() {
  if (!Exp(Kw::kPartition) || !Ident()) return false;
  if (Acc(Kw::kValues)) {
    if (Acc(Kw::kLess)) {
      if (!Exp(Kw::kThan)) return false;
      if (!Acc(Kw::kMaxvalue)) {
        if (!ExpType(TokenType::kLParen)) return false;
        do {
          if (!Acc(Kw::kMaxvalue) && !BitExpr(1)) return false;
        } while (AccType(TokenType::kComma));
        if (!ExpType(TokenType::kRParen)) return false;
      }
    } else {
      if (!Exp(Kw::kIn) || !ExprListInParens()) return false;
    }
  }
  if (!PartitionOptions()) return false;
  if (AccType(TokenType::kLParen)) {
    do {
      if (!Exp(Kw::kSubpartition) || !Ident() || !PartitionOptions()) return false;
    } while (AccType(TokenType::kComma));
    if (!ExpType(TokenType::kRParen)) return false;
  }
  return true;
}

bool Grammar::PartitionBy() {
  if (!Exp(Kw::kPartition) || !Exp(Kw::kBy)) return false;
  auto hash_or_key = [&] {
    Acc(Kw::kLinear);
    if (Acc(Kw::kHash)) {
      return ExpType(TokenType::kLParen) && BitExpr(1) && ExpType(TokenType::kRParen);
    }
    if (!Exp(Kw::kKey)) return false;
    if (Acc(Kw::kAlgorithm) && (!ExpType(TokenType::kEq) || !Integer())) return false;
    if (!ExpType(TokenType::kLParen)) return false;
    if (!IsType(TokenType::kRParen) && !IdentList()) return false;
    return ExpType(TokenType::kRParen);
  };
  if (Acc(Kw::kRange) || Acc(Kw::kList)) {
    if (Acc(Kw::kColumns)) {
      if (!ParenIdentList()) return false;
    } else if (!ExpType(TokenType::kLParen) || !BitExpr(1) || !ExpType(TokenType::kRParen)) {
      return false;
    }
  } else if (!hash_or_key()) {
    return false;
  }
  if (Acc(Kw::kPartitions) && !Integer()) return false;
  if (Acc(Kw::kSubpartition)) {
    if (!Exp(Kw::kBy) || !hash_or_key()) return false;
    if (Acc(Kw::kSubpartitions) && !Integer()) return false;
  }
  if (AccType(TokenType::kLParen)) {
    do {
      if (!PartitionDefinition()) return false;
    } while (AccType(TokenType::kComma));
    if (!ExpType(TokenType::kRParen)) return false;
  }
  return true;
}

bool Grammar::AlterItem() {
  auto place = [&] {
    if (Acc(Kw::kFirst)) return true;
    if (Acc(Kw::kAfter)) return Ident();
    return true;
  };
  auto partition_names = [&] {
    if (Acc(Kw::kAll)) return true;
    return IdentList();
  };
  auto nwb = [&] {
    if (!Acc(Kw::kNoWriteToBinlog)) Acc(Kw::kLocal);
  };
  if (Acc(Kw::kAdd)) {
    if (Acc(Kw::kPartition)) {
      nwb();
      if (Acc(Kw::kPartitions)) return Integer();
      if (AccType(TokenType::kLParen)) {
        do {
          if (!PartitionDefinition()) return false;
        } while (AccType(TokenType::kComma));
        return ExpType(TokenType::kRParen);
      }
      return true;
    }
    bool column = Acc(Kw::kColumn);
    if (column && AccType(TokenType::kLParen)) {
      do {
        if (!TableElement()) return false;
      } while (AccType(TokenType::kComma));
      return ExpType(TokenType::kRParen);
    }
    if (!column) {
      bool handled;
      bool ok = ConstraintDef(&handled);
      if (handled) return ok;
      if (AccType(TokenType::kLParen)) {
        do {
          if (!TableElement()) return false;
        } while (AccType(TokenType::kComma));
        return ExpType(TokenType::kRParen);
      }
    }
    return Ident() && ColumnDefinition() && place();
  }
  if (Acc(Kw::kChange)) {
    Acc(Kw::kColumn);
    return Ident() && Ident() && ColumnDefinition() && place();
  }
  if (Acc(Kw::kModify)) {
    Acc(Kw::kColumn);
    return Ident() && ColumnDefinition() && place();
  }
  if (Acc(Kw::kDrop)) {
    if (Acc(Kw::kIndex) || Acc(Kw::kKey)) return Ident();
    if (Acc(Kw::kPrimary)) return Exp(Kw::kKey);
    if (Acc(Kw::kForeign)) return Exp(Kw::kKey) && Ident();
    if (Acc(Kw::kCheck) || Acc(Kw::kConstraint)) return Ident();
    if (Acc(Kw::kPartition)) return IdentList();
    Acc(Kw::kColumn);
    if (!Ident()) return false;
    if (!Acc(Kw::kRestrict)) Acc(Kw::kCascade);
    return true;
  }
  if (Acc(Kw::kAlter)) {
    if (Acc(Kw::kIndex)) {
      if (!Ident()) return false;
      if (Acc(Kw::kVisible) || Acc(Kw::kInvisible)) return true;
      return Fail("expected VISIBLE or INVISIBLE");
    }
    if (Acc(Kw::kCheck) || Acc(Kw::kConstraint)) {
      if (!Ident()) return false;
      Acc(Kw::kNot);
      return Exp(Kw::kEnforced);
    }
    Acc(Kw::kColumn);
    if (!Ident()) return false;
    if (Acc(Kw::kDrop)) return Exp(Kw::kDefault);
    if (!Exp(Kw::kSet)) return false;
    if (Acc(Kw::kVisible) || Acc(Kw::kInvisible)) return true;
    if (!Exp(Kw::kDefault)) return false;
    if (AccType(TokenType::kLParen)) return Expr() && ExpType(TokenType::kRParen);
    if (IsType(TokenType::kPlus) || IsType(TokenType::kMinus)) {
      ++pos_;
      return Number();
    }
    bool handled;
    bool ok = Literal(&handled);
    return handled ? ok : Fail("expected a default value");
  }
  if (Acc(Kw::kRename)) {
    if (Acc(Kw::kIndex) || Acc(Kw::kKey) || Acc(Kw::kColumn)) {
      return Ident() && Exp(Kw::kTo) && Ident();
    }
    if (!Acc(Kw::kTo) && !Acc(Kw::kAs)) AccType(TokenType::kEq);
    return TableName(nullptr);
  }
  if (Acc(Kw::kConvert)) {
    if (!Exp(Kw::kTo)) return false;
    if (Is(Kw::kCharacter) && Is(Kw::kSet, 1)) {
      pos_ += 2;
    } else if (!Exp(Kw::kCharset)) {
      return false;
    }
    if (!Acc(Kw::kDefault) && !CharsetName()) return false;
    if (Acc(Kw::kCollate) && !Acc(Kw::kDefault) && !CharsetName()) return false;
    return true;
  }
  if (Acc(Kw::kDisable) || Acc(Kw::kEnable)) return Exp(Kw::kKeys);
  if (Acc(Kw::kForce)) return true;
  if (Is(Kw::kOrder) && Is(Kw::kBy, 1)) {
    pos_ += 2;
    do {
      if (!Ident()) return false;
      for (int i = 0; i < 2 && IsType(TokenType::kDot); ++i) {
        ++pos_;
        if (!Ident()) return false;
      }
      if (!Acc(Kw::kAsc)) Acc(Kw::kDesc);
    } while (AccType(TokenType::kComma));
    return true;
  }
  if (Is(Kw::kAlgorithm) || Is(Kw::kLock)) return AlgorithmOrLock();
  if ((Is(Kw::kWith) || Is(Kw::kWithout)) && Is(Kw::kValidation, 1)) {
    pos_ += 2;
    return true;
  }
  if ((Is(Kw::kTruncate) || Is(Kw::kOptimize) || Is(Kw::kAnalyze) || Is(Kw::kCheck) ||
       Is(Kw::kRepair) || Is(Kw::kRebuild)) &&
      Is(Kw::kPartition, 1)) {
    Kw what = T().keyword;
    pos_ += 2;
    if (what != Kw::kTruncate && what != Kw::kCheck) nwb();
    if (!partition_names()) return false;
    while (Acc(Kw::kQuick) || Acc(Kw::kExtended) || Acc(Kw::kUseFrm) || Acc(Kw::kFast) ||
           Acc(Kw::kMedium) || Acc(Kw::kChanged)) {
    }
    return true;
  }
  if (Is(Kw::kCoalesce) && Is(Kw::kPartition, 1)) {
    pos_ += 2;
    nwb();
    return Integer();
  }
  if (Is(Kw::kReorganize) && Is(Kw::kPartition, 1)) {
    pos_ += 2;
    nwb();
    if (!IsIdent()) return true;
    if (!IdentList() || !Exp(Kw::kInto) || !ExpType(TokenType::kLParen)) return false;
    do {
      if (!PartitionDefinition()) return false;
    } while (AccType(TokenType::kComma));
    return ExpType(TokenType::kRParen);
  }
  if (Is(Kw::kExchange) && Is(Kw::kPartition, 1)) {
    pos_ += 2;
    if (!Ident() || !Exp(Kw::kWith) || !Exp(Kw::kTable) || !TableName(nullptr)) return false;
    if ((Is(Kw::kWith) || Is(Kw::kWithout)) && Is(Kw::kValidation, 1)) pos_ += 2;
    return true;
  }
  if (Acc(Kw::kDiscard) || Acc(Kw::kImport)) {
    if (Acc(Kw::kPartition) && !partition_names()) return false;
    return Exp(Kw::kTablespace);
  }
  if (Acc(Kw::kSecondaryLoad) || Acc(Kw::kSecondaryUnload)) return true;
  bool handled;
  bool ok = TableOption(&handled);
  if (!handled) return Fail("unknown ALTER TABLE clause");
  if (!ok) return false;
  return TableOptions(false);
}

bool Grammar::AlterTable() {
  if (!Exp(Kw::kTable) || !TableName(nullptr)) return false;
  if (Is(Kw::kPartition) && Is(Kw::kBy, 1)) return PartitionBy();
  if (Is(Kw::kRemove) && Is(Kw::kPartitioning, 1)) {
    pos_ += 2;
    return true;
  }
  TokenType next = Ty();
  if (next == TokenType::kEnd || next == TokenType::kSemicolon) return true;
  do {
    if (!AlterItem()) return false;
  } while (AccType(TokenType::kComma));
  if (Is(Kw::kPartition) && Is(Kw::kBy, 1)) return PartitionBy();
  if (Is(Kw::kRemove) && Is(Kw::kPartitioning, 1)) pos_ += 2;
  return true;
}

bool Grammar::DatabaseOptions() {
  while (true) {
    bool had_default = Acc(Kw::kDefault);
    if (Is(Kw::kCharacter) && Is(Kw::kSet, 1)) {
      pos_ += 2;
      EqOpt();
      if (!Acc(Kw::kDefault) && !CharsetName()) return false;
    } else if (Acc(Kw::kCharset) || Acc(Kw::kCollate)) {
      EqOpt();
      if (!Acc(Kw::kDefault) && !CharsetName()) return false;
    } else if (Acc(Kw::kEncryption)) {
      EqOpt();
      if (!TextLiteral()) return false;
    } else if (!had_default && Is(Kw::kRead) && Is(Kw::kOnly, 1)) {
      pos_ += 2;
      EqOpt();
      if (!Acc(Kw::kDefault) && !Integer()) return false;
    } else {
      return had_default ? Fail("expected a database option") : true;
    }
  }
}

bool Grammar::CreateDatabase() {
  ++pos_;
  if (Is(Kw::kIf) && (!Exp(Kw::kIf) || !Exp(Kw::kNot) || !Exp(Kw::kExists))) return false;
  return Ident() && DatabaseOptions();
}

bool Grammar::AlterDatabase() {
  ++pos_;
  if (IsIdent() && !Is(Kw::kCharset) && !Is(Kw::kEncryption)) ++pos_;
  size_t before = pos_;
  if (!DatabaseOptions()) return false;
  if (pos_ == before) return Fail("expected a database option");
  return true;
}

bool Grammar::CreateIndex() {
  if (!Acc(Kw::kUnique) && !Acc(Kw::kFulltext)) Acc(Kw::kSpatial);
  if (!Exp(Kw::kIndex) || !Ident()) return false;
  if (Acc(Kw::kUsing) || Acc(Kw::kType)) {
    if (!Acc(Kw::kBtree) && !Acc(Kw::kHash) && !Exp(Kw::kRtree)) return false;
  }
  if (!Exp(Kw::kOn) || !TableName(nullptr) || !KeyPartList() || !IndexOptions()) return false;
  while (Is(Kw::kAlgorithm) || Is(Kw::kLock)) {
    if (!AlgorithmOrLock()) return false;
  }
  return true;
}

bool Grammar::AuthOptions() {
  if (!Acc(Kw::kIdentified)) return true;
  auto one = [&] {
    if (Acc(Kw::kBy)) {
      if (Acc(Kw::kRandom)) return Exp(Kw::kPassword);
      return TextLiteral();
    }
    if (!Exp(Kw::kWith) || !IdentOrText()) return false;
    if (Acc(Kw::kBy)) {
      if (Acc(Kw::kRandom)) return Exp(Kw::kPassword);
      return TextLiteral();
    }
    if (Acc(Kw::kAs)) return TextLiteral();
    return true;
  };
  if (!one()) return false;
  if (Acc(Kw::kReplace) && !TextLiteral()) return false;
  if (Is(Kw::kRetain)) {
    pos_ += 1;
    if (!Exp(Kw::kCurrent) || !Exp(Kw::kPassword)) return false;
  }
  for (int i = 0; i < 2 && Is(Kw::kAnd) && Is(Kw::kIdentified, 1); ++i) {
    pos_ += 2;
    if (!one()) return false;
  }
  return true;
}

bool Grammar::AccountOptions() {
  if (Acc(Kw::kRequire)) {
    if (!(Acc(Kw::kNoneWord) || Acc(Kw::kSsl) || Acc(Kw::kX509))) {
      bool any = false;
      while (Acc(Kw::kSubject) || Acc(Kw::kIssuer) || Acc(Kw::kCipher)) {
        if (!TextLiteral()) return false;
        any = true;
        if (Is(Kw::kAnd) && (Is(Kw::kSubject, 1) || Is(Kw::kIssuer, 1) || Is(Kw::kCipher, 1))) {
          ++pos_;
        }
      }
      if (!any) return Fail("expected a REQUIRE option");
    }
  }
  if (Acc(Kw::kWith)) {
    bool any = false;
    while (Acc(Kw::kMaxQueriesPerHour) || Acc(Kw::kMaxUpdatesPerHour) ||
           Acc(Kw::kMaxConnectionsPerHour) || Acc(Kw::kMaxUserConnections)) {
      if (!Integer()) return false;
      any = true;
    }
    if (!any) return Fail("expected a resource option");
  }
  while (true) {
    if (Acc(Kw::kAccount)) {
      if (!Acc(Kw::kLock) && !Exp(Kw::kUnlock)) return false;
    } else if (Acc(Kw::kPassword)) {
      if (Acc(Kw::kExpire)) {
        if (Acc(Kw::kInterval)) {
          if (!Integer() || !Exp(Kw::kDay)) return false;
        } else if (!Acc(Kw::kDefault)) {
          Acc(Kw::kNever);
        }
      } else if (Acc(Kw::kHistory)) {
        if (!Acc(Kw::kDefault) && !Integer()) return false;
      } else if (Acc(Kw::kReuse)) {
        if (!Exp(Kw::kInterval)) return false;
        if (!Acc(Kw::kDefault) && (!Integer() || !Exp(Kw::kDay))) return false;
      } else if (Acc(Kw::kRequire)) {
        if (!Exp(Kw::kCurrent)) return false;
        if (!Acc(Kw::kDefault)) Acc(Kw::kOptional);
      } else {
        return Fail("expected a PASSWORD option");
      }
    } else if (Acc(Kw::kFailedLoginAttempts)) {
      if (!Integer()) return false;
    } else if (Acc(Kw::kPasswordLockTime)) {
      if (!Acc(Kw::kUnbounded) && !Integer()) return false;
    } else if (Acc(Kw::kComment) || Acc(Kw::kAttribute)) {
      if (!TextLiteral()) return false;
    } else {
      return true;
    }
  }
}

bool Grammar::CreateUser() {
  if (Is(Kw::kIf) && (!Exp(Kw::kIf) || !Exp(Kw::kNot) || !Exp(Kw::kExists))) return false;
  do {
    if (!User() || !AuthOptions()) return false;
  } while (AccType(TokenType::kComma));
  if (Is(Kw::kDefault) && Is(Kw::kRole, 1)) {
    pos_ += 2;
    if (!RoleList()) return false;
  }
  return AccountOptions();
}

bool Grammar::AlterUser() {
  if (Is(Kw::kIf) && (!Exp(Kw::kIf) || !Exp(Kw::kExists))) return false;
  if (Is(Kw::kUser) && IsType(TokenType::kLParen, 1)) {
    pos_ += 2;
    if (!ExpType(TokenType::kRParen)) return false;
    return AuthOptions();
  }
  do {
    if (!User()) return false;
    if (Acc(Kw::kDiscard)) return Exp(Kw::kOld) && Exp(Kw::kPassword);
    if (Is(Kw::kDefault) && Is(Kw::kRole, 1)) {
      pos_ += 2;
      if (Acc(Kw::kAll) || Acc(Kw::kNoneWord)) return true;
      return RoleList();
    }
    if (!AuthOptions()) return false;
  } while (AccType(TokenType::kComma));
  return AccountOptions();
}

bool Grammar::RoutineCharacteristics(bool alter) {
  while (true) {
    if (Acc(Kw::kComment)) {
      if (!TextLiteral()) return false;
    } else if (Acc(Kw::kLanguage)) {
      if (!Exp(Kw::kSql)) return false;
    } else if (!alter && Is(Kw::kNot) && Is(Kw::kDeterministic, 1)) {
      pos_ += 2;
    } else if (!alter && Acc(Kw::kDeterministic)) {
    } else if (Is(Kw::kSql) && Is(Kw::kSecurity, 1)) {
      pos_ += 2;
      if (!Acc(Kw::kDefiner) && !Exp(Kw::kInvoker)) return false;
    } else if (Acc(Kw::kContains)) {
      if (!Exp(Kw::kSql)) return false;
    } else if (Is(Kw::kNo) && Is(Kw::kSql, 1)) {
      pos_ += 2;
    } else if (Acc(Kw::kReads) || Acc(Kw::kModifies)) {
      if (!Exp(Kw::kSql) || !Exp(Kw::kData)) return false;
    } else {
      return true;
    }
  }
}

bool Grammar::CreateRoutine(bool function) {
  if (Is(Kw::kIf) && (!Exp(Kw::kIf) || !Exp(Kw::kNot) || !Exp(Kw::kExists))) return false;
  if (!QualifiedIdent() || !ExpType(TokenType::kLParen)) return false;
  if (!IsType(TokenType::kRParen)) {
    do {
      if (!function && !Acc(Kw::kIn) && !Acc(Kw::kOut)) Acc(Kw::kInout);
      if (!Ident() || !DataType()) return false;
      if (Acc(Kw::kCollate) && !CharsetName()) return false;
    } while (AccType(TokenType::kComma));
  }
  if (!ExpType(TokenType::kRParen)) return false;
  if (function) {
    if (!Exp(Kw::kReturns) || !DataType()) return false;
    if (Acc(Kw::kCollate) && !CharsetName()) return false;
  }
  return RoutineCharacteristics(false) && RoutineBody();
}

bool Grammar::CreateTrigger() {
  if (Is(Kw::kIf) && (!Exp(Kw::kIf) || !Exp(Kw::kNot) || !Exp(Kw::kExists))) return false;
  if (!QualifiedIdent()) return false;
  if (!Acc(Kw::kBefore) && !Exp(Kw::kAfter)) return false;
  if (!Acc(Kw::kInsert) && !Acc(Kw::kUpdate) && !Exp(Kw::kDelete)) return false;
  if (!Exp(Kw::kOn) || !TableName(nullptr) || !Exp(Kw::kFor) || !Exp(Kw::kEach) ||
      !Exp(Kw::kRow)) {
    return false;
  }
  if (Acc(Kw::kFollows) || Acc(Kw::kPrecedes)) {
    if (!Ident()) return false;
  }
  return RoutineBody();
}

bool Grammar::CreateEvent() {
  if (Is(Kw::kIf) && (!Exp(Kw::kIf) || !Exp(Kw::kNot) || !Exp(Kw::kExists))) return false;
  if (!QualifiedIdent()) return false;
  auto schedule = [&] {
    if (!Exp(Kw::kOn) || !Exp(Kw::kSchedule)) return false;
    if (Acc(Kw::kAt)) return Expr();
    if (!Exp(Kw::kEvery) || !Expr() || !IntervalUnit()) return false;
    if (Acc(Kw::kStarts) && !Expr()) return false;
    if (Acc(Kw::kEnds) && !Expr()) return false;
    return true;
  };
  if (!schedule()) return false;
  if (Is(Kw::kOn) && Is(Kw::kCompletion, 1)) {
    pos_ += 2;
    Acc(Kw::kNot);
    if (!Exp(Kw::kPreserve)) return false;
  }
  if (!Acc(Kw::kEnable) && Acc(Kw::kDisable)) {
    if (Is(Kw::kOn) && Is(Kw::kSlave, 1)) pos_ += 2;
  }
  if (Acc(Kw::kComment) && !TextLiteral()) return false;
  return Exp(Kw::kDo) && RoutineBody();
}

bool Grammar::AlterEvent() {
  if (!QualifiedIdent()) return false;
  if (Is(Kw::kOn) && Is(Kw::kSchedule, 1)) {
    pos_ += 2;
    if (Acc(Kw::kAt)) {
      if (!Expr()) return false;
    } else {
      if (!Exp(Kw::kEvery) || !Expr() || !IntervalUnit()) return false;
      if (Acc(Kw::kStarts) && !Expr()) return false;
      if (Acc(Kw::kEnds) && !Expr()) return false;
    }
  }
  if (Is(Kw::kOn) && Is(Kw::kCompletion, 1)) {
    pos_ += 2;
    Acc(Kw::kNot);
    if (!Exp(Kw::kPreserve)) return false;
  }
  if (Acc(Kw::kRename) && (!Exp(Kw::kTo) || !QualifiedIdent())) return false;
  if (!Acc(Kw::kEnable) && Acc(Kw::kDisable)) {
    if (Is(Kw::kOn) && Is(Kw::kSlave, 1)) pos_ += 2;
  }
  if (Acc(Kw::kComment) && !TextLiteral()) return false;
  if (Acc(Kw::kDo)) return RoutineBody();
  return true;
}

bool Grammar::Alter() {
  ++pos_;
  bool ok = [&] {
    if (Is(Kw::kTable)) return AlterTable();
    if (Is(Kw::kDatabase) || Is(Kw::kSchema)) return AlterDatabase();
    if (Acc(Kw::kUser)) return AlterUser();
    if (Acc(Kw::kProcedure) || Acc(Kw::kFunction)) {
      return QualifiedIdent() && RoutineCharacteristics(true);
    }
    if (Is(Kw::kAlgorithm) || (Is(Kw::kSql) && Is(Kw::kSecurity, 1))) {
      return ViewPrefix() && ViewTail();
    }
    if (!Definer()) return false;
    if (Is(Kw::kSql) && Is(Kw::kSecurity, 1)) return ViewPrefix() && ViewTail();
    if (Is(Kw::kView)) return ViewTail();
    if (Acc(Kw::kEvent)) return AlterEvent();
    return Fail("unknown ALTER statement");
  }();
  kind_ = StatementKind::kOther;
  tables_.clear();
  return ok;
}

bool Grammar::Drop() {
  ++pos_;
  auto if_exists = [&] {
    if (Is(Kw::kIf)) return Exp(Kw::kIf) && Exp(Kw::kExists);
    return true;
  };
  if (Is(Kw::kTemporary) || Is(Kw::kTable) || Is(Kw::kTables)) {
    Acc(Kw::kTemporary);
    if (!Acc(Kw::kTables) && !Exp(Kw::kTable)) return false;
    if (!if_exists() || !TableNameList()) return false;
    if (!Acc(Kw::kRestrict)) Acc(Kw::kCascade);
    return true;
  }
  if (Acc(Kw::kDatabase) || Acc(Kw::kSchema)) return if_exists() && Ident();
  if (Acc(Kw::kIndex)) {
    if (!Ident() || !Exp(Kw::kOn) || !TableName(nullptr)) return false;
    while (Is(Kw::kAlgorithm) || Is(Kw::kLock)) {
      if (!AlgorithmOrLock()) return false;
    }
    return true;
  }
  if (Acc(Kw::kView)) {
    if (!if_exists() || !TableNameList()) return false;
    if (!Acc(Kw::kRestrict)) Acc(Kw::kCascade);
    return true;
  }
  if (Acc(Kw::kUser) || Acc(Kw::kRole)) return if_exists() && UserList();
  if (Acc(Kw::kProcedure) || Acc(Kw::kFunction) || Acc(Kw::kTrigger) || Acc(Kw::kEvent)) {
    return if_exists() && QualifiedIdent();
  }
  if (Acc(Kw::kPrepare)) return Ident();
  return Fail("unknown DROP statement");
}

bool Grammar::Truncate() {
  ++pos_;
  Acc(Kw::kTable);
  return TableName(nullptr);
}

bool Grammar::Rename() {
  ++pos_;
  if (Acc(Kw::kUser)) {
    do {
      if (!User() || !Exp(Kw::kTo) || !User()) return false;
    } while (AccType(TokenType::kComma));
    return true;
  }
  if (!Acc(Kw::kTables) && !Exp(Kw::kTable)) return false;
  do {
    if (!TableName(nullptr) || !Exp(Kw::kTo) || !TableName(nullptr)) return false;
  } while (AccType(TokenType::kComma));
  return true;
}

}  // namespace quillon::sql
