// Schema changes: tables, databases, indexes, views, accounts and stored programs.
#include "sql/ascii.h"
#include "sql/parser_impl.h"

namespace quillon::sql {
namespace {

// Lists every keyword that NumericType treats as an integer type. All of them take the same tail:
// an optional single length followed by any SIGNED, UNSIGNED or ZEROFILL flags.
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
  // ALGORITHM is taken if present; otherwise LOCK must come next. Callers therefore reach this
  // point only when one of the two keywords is the current token.
  bool algorithm = Accept(Kw::kAlgorithm);
  if (!algorithm && !Expect(Kw::kLock)) return false;
  // The '=' is optional here, so both "LOCK SHARED" and "LOCK = SHARED" parse.
  EqOpt();
  // DEFAULT is valid for both clauses and is checked before the word lists.
  if (Accept(Kw::kDefault)) return true;
  if (!IsIdent()) return Fail("expected a value");
  // The value is read without consuming it. The position stays on the word until it has been
  // validated, so a Fail is raised while the unknown word is still current.
  std::string_view value = Text(Peek());
  // Matching folds only ASCII letter case, so "inplace" and "InPlace" both match INPLACE. Any
  // other byte must be identical.
  auto same = [&](std::string_view word) { return EqualsIgnoringAsciiCase(value, word); };
  // Each clause has its own word list, so "ALGORITHM = NONE" fails with "unknown ALGORITHM" even
  // though NONE is a valid LOCK value.
  bool known = algorithm ? (same("INSTANT") || same("INPLACE") || same("COPY"))
                         : (same("NONE") || same("SHARED") || same("EXCLUSIVE"));
  if (!known) return Fail(algorithm ? "unknown ALGORITHM" : "unknown LOCK type");
  // The word is consumed only after it has been accepted.
  ++pos_;
  return true;
}

// [DEFINER = user]
bool Grammar::Definer() {
  // When DEFINER is absent, this returns true without consuming anything. Once DEFINER has been
  // read, both the '=' and a user are required.
  if (!Accept(Kw::kDefiner)) return true;
  return ExpectType(TokenType::kEq) && User();
}

// [ALGORITHM = {UNDEFINED | MERGE | TEMPTABLE}] [DEFINER = user] [SQL SECURITY
//   {DEFINER | INVOKER}]
bool Grammar::ViewPrefix() {
  // Unlike AlgorithmOrLock, the view ALGORITHM requires an '='. Its value must be one of three
  // keywords: UNDEFINED, MERGE or TEMPTABLE.
  if (Accept(Kw::kAlgorithm)) {
    if (!ExpectType(TokenType::kEq)) return false;
    if (!Accept(Kw::kUndefined) && !Accept(Kw::kMerge) && !Expect(Kw::kTemptable)) return false;
  }
  // DEFINER comes after ALGORITHM and before SQL SECURITY. That is the only order this prefix
  // reads them in.
  if (!Definer()) return false;
  // Two-token lookahead: a lone SQL not followed by SECURITY is left in place for whatever comes
  // next.
  if (Is(Kw::kSql) && Is(Kw::kSecurity, 1)) {
    // Skips SQL SECURITY; DEFINER or INVOKER must then follow.
    pos_ += 2;
    if (!Accept(Kw::kDefiner) && !Expect(Kw::kInvoker)) return false;
  }
  return true;
}

// VIEW name [(cols)] AS query [WITH [CASCADED | LOCAL] CHECK OPTION]
bool Grammar::ViewTail() {
  // The view name uses the same name syntax as a table.
  if (!Expect(Kw::kView) || !TableName(nullptr)) return false;
  // A column list is parsed only when a '(' directly follows the name.
  if (IsType(TokenType::kLParen) && !ParenIdentList()) return false;
  if (!Expect(Kw::kAs)) return false;
  // Each view query gets a fresh QueryCtx.
  QueryCtx ctx;
  if (!QueryExpr(ctx)) return false;
  // WITH after the view query is consumed unconditionally. CASCADED or LOCAL is then optional, but
  // CHECK OPTION is required, so any trailing WITH must start a check option.
  if (Is(Kw::kWith)) {
    ++pos_;
    if (!Accept(Kw::kCascaded)) Accept(Kw::kLocal);
    return Expect(Kw::kCheck) && Expect(Kw::kOption);
  }
  return true;
}

// CREATE {[OR REPLACE] view | TABLE ... | DATABASE ... | INDEX ... | USER ... | ROLE ...
//   | [DEFINER = user] {PROCEDURE | FUNCTION | TRIGGER | EVENT | view} ...}
bool Grammar::Create() {
  // Skips the leading CREATE without checking it, so this must only be called while CREATE is the
  // current token.
  ++pos_;
  // The immediately-invoked lambda lets every branch return early. The kind_ and tables_ reset
  // after it still runs, whether parsing succeeded or failed.
  bool ok = [&] {
    // OR REPLACE leads only to a view; after it, the view prefix and tail are parsed.
    if (Is(Kw::kOr) && Is(Kw::kReplace, 1)) {
      pos_ += 2;
      return ViewPrefix() && ViewTail();
    }
    // TEMPORARY and TABLE are only peeked, not consumed. CreateTable reads them itself.
    if (Is(Kw::kTemporary) || Is(Kw::kTable)) return CreateTable();
    // DATABASE or SCHEMA is left in place; CreateDatabase skips it.
    if (Is(Kw::kDatabase) || Is(Kw::kSchema)) return CreateDatabase();
    // The index kind words are only peeked, so CreateIndex re-reads UNIQUE, FULLTEXT or SPATIAL
    // before requiring INDEX.
    if (Is(Kw::kUnique) || Is(Kw::kFulltext) || Is(Kw::kSpatial) || Is(Kw::kIndex)) {
      return CreateIndex();
    }
    // USER is consumed here, so CreateUser starts at the optional IF NOT EXISTS.
    if (Accept(Kw::kUser)) return CreateUser();
    if (Accept(Kw::kRole)) {
      // Once IF is seen, each of IF, NOT and EXISTS is required in turn. "CREATE ROLE IF EXISTS r"
      // therefore fails at EXISTS, where NOT was expected.
      if (Is(Kw::kIf)) {
        if (!Expect(Kw::kIf) || !Expect(Kw::kNot) || !Expect(Kw::kExists)) return false;
      }
      return RoleList();
    }
    // This detects a loadable function rather than a stored one. It matches AGGREGATE, or FUNCTION
    // name RETURNS (RETURNS at offset 2), or FUNCTION IF NOT EXISTS name RETURNS (IF at offset 1,
    // RETURNS at offset 5). "FUNCTION f (" matches neither pattern and goes on to CreateRoutine.
    if (Is(Kw::kAggregate) || (Is(Kw::kFunction) && IsIdent(1) && Is(Kw::kReturns, 2)) ||
        (Is(Kw::kFunction) && Is(Kw::kIf, 1) && Is(Kw::kReturns, 5))) {
      // AGGREGATE is optional in this branch; FUNCTION must follow either way.
      Accept(Kw::kAggregate);
      if (!Expect(Kw::kFunction)) return false;
      if (!IfNotExists()) return false;
      if (!Ident() || !Expect(Kw::kReturns)) return false;
      // A loadable function's return type must be one of five keywords: STRING, INT, INTEGER, REAL
      // or DECIMAL. A full DataType is not accepted here.
      if (!(Accept(Kw::kString) || Accept(Kw::kInt) || Accept(Kw::kInteger) || Accept(Kw::kReal) ||
            Accept(Kw::kDecimal))) {
        return Fail("expected a return type");
      }
      // SONAME must be followed by a text literal.
      return Expect(Kw::kSoname) && TextLiteral();
    }
    // ALGORITHM, or SQL SECURITY before any DEFINER, can only start a view. ViewPrefix reads the
    // DEFINER in that case.
    bool view_only = Is(Kw::kAlgorithm) || (Is(Kw::kSql) && Is(Kw::kSecurity, 1));
    if (view_only) return ViewPrefix() && ViewTail();
    // A DEFINER not caught as part of a view prefix is read here, and applies to whichever object
    // follows.
    if (!Definer()) return false;
    // DEFINER has already been consumed at this point, so ViewPrefix finds no ALGORITHM or DEFINER
    // and reads only the SQL SECURITY clause.
    if (Is(Kw::kSql) && Is(Kw::kSecurity, 1)) return ViewPrefix() && ViewTail();
    if (Is(Kw::kView)) return ViewTail();
    // CreateRoutine gets a flag for functions; false means a procedure, with parameter modes and
    // no RETURNS.
    if (Accept(Kw::kProcedure)) return CreateRoutine(false);
    if (Accept(Kw::kFunction)) return CreateRoutine(true);
    if (Accept(Kw::kTrigger)) return CreateTrigger();
    if (Accept(Kw::kEvent)) return CreateEvent();
    return Fail("unknown CREATE statement");
  }();
  // Every CREATE ends up as kOther, whatever branch parsed it. Anything the nested parsers stored
  // in tables_ (for example from a view query or CREATE TABLE ... AS SELECT) is discarded,
  // including on failure.
  kind_ = StatementKind::kOther;
  tables_.clear();
  return ok;
}

// [TEMPORARY] TABLE [IF NOT EXISTS] tbl {LIKE tbl | (LIKE tbl) | [(elements)] [options]
//   [PARTITION BY ...] [[IGNORE | REPLACE] [AS] query]}
bool Grammar::CreateTable() {
  // TEMPORARY is optional; TABLE is required.
  Accept(Kw::kTemporary);
  if (!Expect(Kw::kTable)) return false;
  // IF NOT EXISTS is optional but must be complete if IF appears.
  if (!IfNotExists()) return false;
  if (!TableName(nullptr)) return false;
  // The flag is set only once the table name has parsed, before any LIKE form, element list or
  // options.
  create_table_named_ = true;
  // "LIKE tbl" ends the statement body: no options or query follow it.
  if (Accept(Kw::kLike)) return TableName(nullptr);
  // Two-token lookahead separates "(LIKE tbl)" from an element list that begins with '('.
  if (IsType(TokenType::kLParen) && Is(Kw::kLike, 1)) {
    pos_ += 2;
    return TableName(nullptr) && ExpectType(TokenType::kRParen);
  }
  // A '(' that starts a parenthesised query is left for the query step below. Any other '(' opens
  // the element list.
  if (IsType(TokenType::kLParen) && !StartsParenQuery()) {
    ++pos_;
    // Elements are comma-separated. Each one is either a constraint or index, or a column
    // definition.
    if (!CommaList([&] { return TableElement(); })) return false;
    if (!ExpectType(TokenType::kRParen)) return false;
  }
  // Table options here may be separated by commas.
  if (!TableOptions(true)) return false;
  if (Is(Kw::kPartition) && !PartitionBy()) return false;
  // At most one of IGNORE or REPLACE is taken, then an optional AS. These are consumed even when
  // no query follows them.
  if (!Accept(Kw::kIgnore)) Accept(Kw::kReplace);
  Accept(Kw::kAs);
  // A query is parsed when one starts here or when a '(' remains, which covers the parenthesised
  // query skipped above. Locking clauses may follow it.
  if (StartsQuery() || IsType(TokenType::kLParen)) {
    QueryCtx ctx;
    if (!QueryExpr(ctx) || !LockingClauses()) return false;
  }
  return true;
}

// constraint or index | col definition
bool Grammar::TableElement() {
  // ConstraintDef reports through handled whether it recognised the start of a constraint or
  // index. If it did, its result is final.
  bool handled;
  bool ok = ConstraintDef(&handled);
  if (handled) return ok;
  // When handled comes back false, nothing has been consumed, so the same token is read as the
  // column name.
  return Ident() && ColumnDefinition();
}

// '(' {col [(n)] | (expr)} [ASC | DESC], ... ')'
bool Grammar::KeyPartList() {
  // The opening '(' is required, so an index definition without key parts fails here.
  if (!ExpectType(TokenType::kLParen)) return false;
  if (!CommaList([&] {
    // A parenthesised expression is a functional key part. Its closing ')' is required before any
    // direction.
    if (IsType(TokenType::kLParen)) {
      ++pos_;
      if (!Expr() || !ExpectType(TokenType::kRParen)) return false;
    } else {
      if (!Ident()) return false;
      // "col(10)" is a prefix length: a single integer followed by ')'.
      if (AcceptType(TokenType::kLParen) && (!Integer() || !ExpectType(TokenType::kRParen))) {
        return false;
      }
    }
    // ASC or DESC is optional, and at most one is taken.
    if (!Accept(Kw::kAsc)) Accept(Kw::kDesc);
    return true;
  })) {
    return false;
  }
  return ExpectType(TokenType::kRParen);
}

// [KEY_BLOCK_SIZE [=] n | USING {BTREE | HASH} | WITH PARSER p | COMMENT 's'
//   | VISIBLE | INVISIBLE | ENGINE_ATTRIBUTE [=] 's' | ...]...
bool Grammar::IndexOptions() {
  // Options may come in any order and any of them may repeat. The loop returns true at the first
  // token it does not recognise, including when no option is present at all.
  while (true) {
    // The '=' after KEY_BLOCK_SIZE is optional.
    if (Accept(Kw::kKeyBlockSize)) {
      EqOpt();
      if (!Integer()) return false;
    } else if (Accept(Kw::kUsing) || Accept(Kw::kType)) {
      // USING and TYPE both take one of BTREE, HASH or RTREE, and RTREE is the required fallback.
      if (!Accept(Kw::kBtree) && !Accept(Kw::kHash) && !Expect(Kw::kRtree)) return false;
    } else if (Accept(Kw::kComment)) {
      if (!TextLiteral()) return false;
    } else if (Accept(Kw::kVisible) || Accept(Kw::kInvisible)) {
    } else if (Is(Kw::kWith) && Is(Kw::kParser, 1)) {
      // WITH is consumed only when PARSER follows it. Any other WITH ends the options and stays
      // for the caller.
      pos_ += 2;
      if (!Ident()) return false;
    } else if (Accept(Kw::kEngineAttribute) || Accept(Kw::kSecondaryEngineAttribute)) {
      // Engine attributes take an optional '=' before their text.
      EqOpt();
      if (!TextLiteral()) return false;
    } else {
      return true;
    }
  }
}

// [CONSTRAINT [name]] {PRIMARY KEY | UNIQUE [KEY] | FOREIGN KEY | CHECK (expr)
//   [[NOT] ENFORCED]} ... | {INDEX | KEY | FULLTEXT | SPATIAL} [name] (key parts) [options]
bool Grammar::ConstraintDef(bool* handled) {
  *handled = true;
  // The index name is optional. An identifier in this position is taken as the name; a '(' means
  // the key parts start immediately.
  auto index_name = [&] {
    if (IsIdent() && !IsType(TokenType::kLParen)) ++pos_;
    return true;
  };
  // An index type before the key parts is allowed only for INDEX/KEY, PRIMARY KEY and UNIQUE.
  // FULLTEXT, SPATIAL and FOREIGN KEY do not call this.
  auto using_type = [&] {
    if (Accept(Kw::kUsing) || Accept(Kw::kType)) {
      if (!Accept(Kw::kBtree) && !Accept(Kw::kHash) && !Expect(Kw::kRtree)) return false;
    }
    return true;
  };
  // INDEX and KEY are tried before CONSTRAINT. As a result, "CONSTRAINT c INDEX ..." never reaches
  // this branch and ends in the "expected a constraint" failure.
  if (Accept(Kw::kIndex) || Accept(Kw::kKey)) {
    return index_name() && using_type() && KeyPartList() && IndexOptions();
  }
  if (Accept(Kw::kFulltext) || Accept(Kw::kSpatial)) {
    // FULLTEXT and SPATIAL may be followed by INDEX or KEY, or by neither.
    if (!Accept(Kw::kIndex)) Accept(Kw::kKey);
    return index_name() && KeyPartList() && IndexOptions();
  }
  // Records whether CONSTRAINT was read, so that a CONSTRAINT with no constraint kind after it
  // fails instead of being passed back as unhandled.
  bool constraint = false;
  if (Accept(Kw::kConstraint)) {
    constraint = true;
    // The constraint's own name is optional.
    if (IsIdent()) ++pos_;
  }
  if (Accept(Kw::kPrimary)) {
    // PRIMARY must be followed by KEY.
    if (!Expect(Kw::kKey)) return false;
    return index_name() && using_type() && KeyPartList() && IndexOptions();
  }
  if (Accept(Kw::kUnique)) {
    // UNIQUE may be followed by INDEX or KEY, or by neither.
    if (!Accept(Kw::kIndex)) Accept(Kw::kKey);
    return index_name() && using_type() && KeyPartList() && IndexOptions();
  }
  if (Accept(Kw::kForeign)) {
    if (!Expect(Kw::kKey)) return false;
    // A foreign key takes an optional name and its key parts, then requires a REFERENCES clause.
    return index_name() && KeyPartList() && References();
  }
  if (Accept(Kw::kCheck)) {
    // CHECK requires a parenthesised expression.
    if (!ExpectType(TokenType::kLParen) || !Expr() || !ExpectType(TokenType::kRParen)) return false;
    // NOT ENFORCED is matched as a pair; a lone NOT is left for the caller.
    if (Is(Kw::kNot) && Is(Kw::kEnforced, 1)) {
      pos_ += 2;
    } else {
      Accept(Kw::kEnforced);
    }
    return true;
  }
  // CONSTRAINT was consumed, so handled stays true and the statement fails.
  if (constraint) return Fail("expected a constraint");
  *handled = false;
  // Nothing was consumed. The false return only means "not mine", so callers must test handled
  // before using it.
  return false;
}

// REFERENCES tbl [(cols)] [MATCH {FULL | PARTIAL | SIMPLE}] [ON {DELETE | UPDATE}
//   {RESTRICT | CASCADE | SET NULL | SET DEFAULT | NO ACTION}]...
bool Grammar::References() {
  // The referenced table is required; its column list is optional.
  if (!Expect(Kw::kReferences) || !TableName(nullptr)) return false;
  if (IsType(TokenType::kLParen) && !ParenIdentList()) return false;
  if (Accept(Kw::kMatch)) {
    // MATCH must be followed by FULL, PARTIAL or SIMPLE.
    if (!Accept(Kw::kFull) && !Accept(Kw::kPartial) && !Expect(Kw::kSimple)) return false;
  }
  // Any number of ON DELETE and ON UPDATE actions may follow, in any order. The lookahead leaves
  // an ON that starts something else for the caller.
  while (Is(Kw::kOn) && (Is(Kw::kDelete, 1) || Is(Kw::kUpdate, 1))) {
    pos_ += 2;
    // RESTRICT and CASCADE are complete actions on their own, so the loop moves straight to the
    // next ON.
    if (Accept(Kw::kRestrict) || Accept(Kw::kCascade)) continue;
    if (Accept(Kw::kSet)) {
      // SET must be followed by NULL or DEFAULT.
      if (!Accept(Kw::kNull) && !Expect(Kw::kDefault)) return false;
      continue;
    }
    // The only remaining action is NO ACTION, so any other word after ON DELETE or ON UPDATE fails
    // here.
    if (!Expect(Kw::kNo) || !Expect(Kw::kAction)) return false;
  }
  return true;
}

// ['(' n [',' m] ')'], the second number only where `two` allows it
bool Grammar::OptionalLength(bool two) {
  // Without a '(', this returns true and consumes nothing.
  if (!AcceptType(TokenType::kLParen)) return true;
  if (!Integer()) return false;
  // A second number is read only when two is true and a comma follows. With two false, "(10,2)"
  // fails at the ')' check because the comma is still current.
  if (two && AcceptType(TokenType::kComma) && !Integer()) return false;
  return ExpectType(TokenType::kRParen);
}

// '(' n ')'
bool Grammar::RequiredLength() {
  // The parenthesised length is mandatory here, so "VARBINARY" alone fails.
  return ExpectType(TokenType::kLParen) && Integer() && ExpectType(TokenType::kRParen);
}

// [SIGNED | UNSIGNED | ZEROFILL]...
bool Grammar::NumericFlags() {
  // Flags may appear in any number and any order, so "UNSIGNED ZEROFILL" is accepted. This always
  // succeeds.
  while (Accept(Kw::kSigned) || Accept(Kw::kUnsigned) || Accept(Kw::kZerofill)) {
  }
  return true;
}

// A column type: numeric, character, binary, temporal, spatial, JSON, ENUM or SET
bool Grammar::DataType() {
  // kw is kNone unless the current token is a word. Punctuation therefore falls through both
  // helpers to the "expected a data type" failure.
  Kw kw = PeekType() == TokenType::kWord ? Peek().keyword : Kw::kNone;
  bool handled;
  // NumericType and CharacterType each clear handled, and consume nothing, when kw is not one of
  // theirs. That lets the next group try the same token.
  bool ok = NumericType(kw, &handled);
  if (handled) return ok;
  ok = CharacterType(kw, &handled);
  if (handled) return ok;
  switch (kw) {
    // These types take at most one number in parentheses, for example "DATETIME(6)" or "BIT(8)".
    case Kw::kBit:
    case Kw::kBinary:
    case Kw::kBlob:
    case Kw::kTime:
    case Kw::kDatetime:
    case Kw::kTimestamp:
    case Kw::kYear:
      ++pos_;
      return OptionalLength(false);
    // These types take no length at all. A '(' after them is left for whatever parses next.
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
    // VARBINARY always needs its length.
    case Kw::kVarbinary:
      ++pos_;
      return RequiredLength();
    // ENUM and SET need a parenthesised list of text literals, followed by a character-set
    // specification.
    case Kw::kEnum:
    case Kw::kSet:
      ++pos_;
      if (!ExpectType(TokenType::kLParen)) return false;
      if (!CommaList([&] { return TextLiteral(); })) return false;
      return ExpectType(TokenType::kRParen) && CharsetSpec();
    default:
      return Fail("expected a data type");
  }
}

// {TINYINT | ... | BIGINT} [(n)] flags | {REAL | DOUBLE [PRECISION] | FLOAT | DECIMAL | ...}
// [(n [, m])] flags
bool Grammar::NumericType(Kw kw, bool* handled) {
  *handled = true;
  // Integer types allow a single display length only, so "INT(11) UNSIGNED" parses but "INT(5,2)"
  // does not.
  if (IsIntegerTypeKeyword(kw)) {
    ++pos_;
    return OptionalLength(false) && NumericFlags();
  }
  switch (kw) {
    // DOUBLE may be followed by PRECISION, then up to two numbers in parentheses.
    case Kw::kDouble:
      ++pos_;
      Accept(Kw::kPrecision);
      return OptionalLength(true) && NumericFlags();
    // These types take a precision and an optional scale, for example "DECIMAL(10,2)".
    case Kw::kReal:
    case Kw::kFloat8:
    case Kw::kFloat:
    case Kw::kFloat4:
    case Kw::kDecimal:
    case Kw::kDec:
    case Kw::kNumeric:
    case Kw::kFixed:
      ++pos_;
      return OptionalLength(true) && NumericFlags();
    // The keyword is not numeric; handled is cleared so DataType tries the character types next.
    default:
      *handled = false;
      return false;
  }
}

// {CHAR | CHARACTER} [VARYING] (n) charset | VARCHAR (n) charset | NCHAR, NATIONAL ...,
// NVARCHAR (n) [BINARY] | LONG [VARBINARY | VARCHAR] | {TINY|MEDIUM|LONG}TEXT | TEXT [(n)]
bool Grammar::CharacterType(Kw kw, bool* handled) {
  *handled = true;
  // (n) [BINARY], the length required or not
  auto national_tail = [&](bool length_required) {
    // The national forms take an optional BINARY after the length. The lambda's argument decides
    // whether the parenthesised length is required.
    if (!(length_required ? RequiredLength() : OptionalLength(false))) return false;
    Accept(Kw::kBinary);
    return true;
  };
  switch (kw) {
    case Kw::kChar:
    case Kw::kCharacter:
      ++pos_;
      // CHAR VARYING behaves like VARCHAR and needs a length. Plain CHAR takes an optional one.
      if (Accept(Kw::kVarying)) return RequiredLength() && CharsetSpec();
      return OptionalLength(false) && CharsetSpec();
    case Kw::kNchar:
      ++pos_;
      // "NCHAR VARCHAR(20)" and "NCHAR VARYING(20)" require the length; plain "NCHAR" does not.
      return national_tail(Accept(Kw::kVarchar) || Accept(Kw::kVarying));
    case Kw::kNational:
      ++pos_;
      // NATIONAL VARCHAR requires a length. Otherwise NATIONAL must be followed by CHAR or
      // CHARACTER, and an optional VARYING decides whether the length is required.
      if (Accept(Kw::kVarchar)) return national_tail(true);
      if (!Accept(Kw::kChar) && !Expect(Kw::kCharacter)) return false;
      return national_tail(Accept(Kw::kVarying));
    case Kw::kVarchar:
    case Kw::kVarcharacter:
      ++pos_;
      // VARCHAR and VARCHARACTER always need a length, which can be followed by a character set.
      return RequiredLength() && CharsetSpec();
    case Kw::kNvarchar:
      ++pos_;
      return national_tail(true);
    case Kw::kLong:
      ++pos_;
      // LONG VARBINARY takes nothing after it. LONG with VARCHAR, with VARCHARACTER or on its own
      // may carry a character set.
      if (Accept(Kw::kVarbinary)) return true;
      if (!Accept(Kw::kVarchar)) Accept(Kw::kVarcharacter);
      return CharsetSpec();
    case Kw::kTinytext:
    case Kw::kMediumtext:
    case Kw::kLongtext:
      ++pos_;
      return CharsetSpec();
    case Kw::kText:
      ++pos_;
      // TEXT alone among the text types accepts an optional single length.
      return OptionalLength(false) && CharsetSpec();
    default:
      *handled = false;
      return false;
  }
}

// type attributes
bool Grammar::ColumnDefinition() {
  // A column definition is a data type followed by any column attributes.
  if (!DataType()) return false;
  return ColumnAttributes();
}

// [NOT] NULL | DEFAULT value | ON UPDATE now | AUTO_INCREMENT | [PRIMARY] KEY | UNIQUE
//   [KEY] | COMMENT 's' | COLLATE c | [GENERATED ALWAYS] AS (expr) [VIRTUAL | STORED] | CHECK
//   (expr) | REFERENCES ... | ...
bool Grammar::ColumnAttributes() {
  // CURRENT_TIMESTAMP, LOCALTIME and LOCALTIMESTAMP may appear bare, with "()", or with a
  // precision such as "(6)". NOW is accepted only when a '(' follows it.
  auto now_fn = [&] {
    if (Accept(Kw::kCurrentTimestamp) || Accept(Kw::kLocaltime) || Accept(Kw::kLocaltimestamp)) {
      if (AcceptType(TokenType::kLParen)) {
        if (AcceptType(TokenType::kRParen)) return true;
        return Integer() && ExpectType(TokenType::kRParen);
      }
      return true;
    }
    // NOW is matched only together with a following '(', so a bare NOW ends in the "expected
    // CURRENT_TIMESTAMP" failure.
    if (Is(Kw::kNow) && IsType(TokenType::kLParen, 1)) {
      pos_ += 2;
      if (AcceptType(TokenType::kRParen)) return true;
      return Integer() && ExpectType(TokenType::kRParen);
    }
    return Fail("expected CURRENT_TIMESTAMP");
  };
  // Attributes may appear in any order and may repeat. The loop returns true at the first token
  // that starts none of them.
  while (true) {
    // The NOT pairs are matched with lookahead before the single keywords, so a NOT that starts
    // none of them ends the attributes instead of failing.
    if (Is(Kw::kNot) && Is(Kw::kNull, 1)) {
      pos_ += 2;
    } else if (Is(Kw::kNot) && Is(Kw::kSecondary, 1)) {
      pos_ += 2;
    } else if (Is(Kw::kNot) && Is(Kw::kEnforced, 1)) {
      pos_ += 2;
    } else if (Accept(Kw::kNull) || Accept(Kw::kAutoIncrement) || Accept(Kw::kVisible) ||
               Accept(Kw::kInvisible) || Accept(Kw::kEnforced)) {
    } else if (Accept(Kw::kDefault)) {
      // "DEFAULT (expr)" is an expression default and needs its closing ')'.
      if (IsType(TokenType::kLParen)) {
        ++pos_;
        if (!Expr() || !ExpectType(TokenType::kRParen)) return false;
      } else if (IsType(TokenType::kPlus) || IsType(TokenType::kMinus)) {
        ++pos_;
        if (!Number()) return false;
      } else if (Is(Kw::kCurrentTimestamp) || Is(Kw::kLocaltime) || Is(Kw::kLocaltimestamp) ||
                 (Is(Kw::kNow) && IsType(TokenType::kLParen, 1))) {
        // The same function forms used by ON UPDATE are accepted as defaults.
        if (!now_fn()) return false;
      } else {
        bool handled;
        // When Literal recognised the start of a literal but failed, its failure is returned. When
        // it recognised nothing, the DEFAULT has no value and this fails.
        if (!Literal(&handled)) return handled ? false : Fail("expected a default value");
      }
    } else if (Is(Kw::kOn) && Is(Kw::kUpdate, 1)) {
      // ON UPDATE accepts only the timestamp function forms.
      pos_ += 2;
      if (!now_fn()) return false;
    } else if (Is(Kw::kSerial) && Is(Kw::kDefault, 1)) {
      // SERIAL DEFAULT must be completed by VALUE.
      pos_ += 2;
      if (!Expect(Kw::kValue)) return false;
    } else if (Accept(Kw::kPrimary)) {
      if (!Expect(Kw::kKey)) return false;
    } else if (Accept(Kw::kKey)) {
    } else if (Accept(Kw::kUnique)) {
      Accept(Kw::kKey);
    } else if (Accept(Kw::kComment)) {
      if (!TextLiteral()) return false;
    } else if (Accept(Kw::kCollate)) {
      // COLLATE takes its name through the same rule used for character-set names.
      if (!CharsetName()) return false;
    } else if (Accept(Kw::kColumnFormat)) {
      // COLUMN_FORMAT takes FIXED, DYNAMIC or DEFAULT.
      if (!Accept(Kw::kFixed) && !Accept(Kw::kDynamic) && !Expect(Kw::kDefault)) return false;
    } else if (Accept(Kw::kStorage)) {
      // STORAGE takes DISK, MEMORY or DEFAULT.
      if (!Accept(Kw::kDisk) && !Accept(Kw::kMemory) && !Expect(Kw::kDefault)) return false;
    } else if (Accept(Kw::kSrid)) {
      if (!Integer()) return false;
    } else if (Is(Kw::kConstraint) || Is(Kw::kCheck)) {
      // The constraint name is taken only after CONSTRAINT. CHECK and a parenthesised expression
      // are required either way.
      if (Accept(Kw::kConstraint) && IsIdent()) ++pos_;
      if (!Expect(Kw::kCheck) || !ExpectType(TokenType::kLParen) || !Expr() ||
          !ExpectType(TokenType::kRParen)) {
        return false;
      }
    } else if (Accept(Kw::kEngineAttribute) || Accept(Kw::kSecondaryEngineAttribute)) {
      EqOpt();
      if (!TextLiteral()) return false;
    } else if (Is(Kw::kReferences)) {
      // A column-level REFERENCES uses the same clause as FOREIGN KEY.
      if (!References()) return false;
    } else if (Is(Kw::kGenerated) || Is(Kw::kAs)) {
      // GENERATED is optional, but once present it must be followed by ALWAYS. "AS (expr)" is
      // required in both forms, and VIRTUAL or STORED may follow.
      if (Accept(Kw::kGenerated) && !Expect(Kw::kAlways)) return false;
      if (!Expect(Kw::kAs) || !ExpectType(TokenType::kLParen) || !Expr() ||
          !ExpectType(TokenType::kRParen)) {
        return false;
      }
      if (!Accept(Kw::kVirtual)) Accept(Kw::kStored);
    } else if ((Is(Kw::kCharacter) && Is(Kw::kSet, 1)) || Is(Kw::kCharset)) {
      // CHARACTER SET is matched as a pair, so a lone CHARACTER ends the attributes.
      if (!CharsetSpec()) return false;
    } else {
      return true;
    }
  }
}

// [=] n
bool Grammar::OptionNumber() {
  // The '=' is optional; the value must be an integer.
  EqOpt();
  return Integer();
}

// [=] 'text'
bool Grammar::OptionText() {
  // The '=' is optional; the value must be a text literal.
  EqOpt();
  return TextLiteral();
}

// [=] {DEFAULT | name}
bool Grammar::OptionName() {
  // The value is DEFAULT, an identifier or a text literal.
  EqOpt();
  if (Accept(Kw::kDefault)) return true;
  return IdentOrText();
}

// [=] {DEFAULT | n}
bool Grammar::OptionNumberOrDefault() {
  // The value is DEFAULT or an integer.
  EqOpt();
  if (Accept(Kw::kDefault)) return true;
  return Integer();
}

// [=] {DEFAULT | charset}
bool Grammar::OptionCharset() {
  // The value is DEFAULT or a character-set name.
  EqOpt();
  if (Accept(Kw::kDefault)) return true;
  return CharsetName();
}

// One table option: [DEFAULT] {CHARACTER SET | CHARSET | COLLATE} [=] cs, [DEFAULT]
// ENCRYPTION [=] 'Y', or a named option (ENGINE [=] e, COMMENT [=] '...', ...)
bool Grammar::TableOption(bool* handled) {
  *handled = true;
  // DEFAULT is consumed only when one of four option keywords follows it. A DEFAULT in any other
  // position is left alone.
  bool had_default = false;
  if (Is(Kw::kDefault) &&
      (Is(Kw::kCharset, 1) || Is(Kw::kCharacter, 1) || Is(Kw::kCollate, 1) ||
       Is(Kw::kEncryption, 1))) {
    ++pos_;
    had_default = true;
  }
  // CHARACTER SET is matched as a pair, so a lone CHARACTER is not taken as an option.
  if (Is(Kw::kCharacter) && Is(Kw::kSet, 1)) {
    pos_ += 2;
    return OptionCharset();
  }
  // CHARSET and COLLATE share the charset value rule.
  if (Accept(Kw::kCharset) || Accept(Kw::kCollate)) return OptionCharset();
  if (Accept(Kw::kEncryption)) return OptionText();
  // DEFAULT was consumed but no charset, collate or encryption option followed. This catches
  // "DEFAULT CHARACTER" without SET.
  if (had_default) return Fail("expected CHARACTER SET or COLLATE");
  // Only a word can start a named option, so any other token leaves handled false with nothing
  // consumed.
  if (PeekType() != TokenType::kWord) {
    *handled = false;
    return false;
  }
  // NamedTableOption relies on handled already being true and only clears it when no case matches.
  return NamedTableOption(Peek().keyword, handled);
}

// ENGINE [=] {NULL | e}, AUTO_INCREMENT [=] n, COMMENT [=] '...', {DATA | INDEX} DIRECTORY
// [=] '...', INSERT_METHOD [=] {NO | FIRST | LAST}, ROW_FORMAT [=] f, TABLESPACE [=] ts
// [STORAGE {DISK | MEMORY}], UNION [=] (tables), START TRANSACTION, ...
bool Grammar::NamedTableOption(Kw kw, bool* handled) {
  // This never sets handled to true itself. Any caller other than TableOption must set handled
  // before calling it.
  switch (kw) {
    case Kw::kEngine:
    case Kw::kSecondaryEngine:
      ++pos_;
      EqOpt();
      // "ENGINE = NULL" is accepted alongside an identifier or text value.
      if (Accept(Kw::kNull)) return true;
      return IdentOrText();
    // These options all take an optional '=' and an integer.
    case Kw::kAutoIncrement: case Kw::kAvgRowLength: case Kw::kChecksum:
    case Kw::kTableChecksum: case Kw::kDelayKeyWrite: case Kw::kKeyBlockSize:
    case Kw::kMaxRows: case Kw::kMinRows:
      ++pos_;
      return OptionNumber();
    // The value may be an integer token or an identifier.
    case Kw::kAutoextendSize:
      ++pos_;
      EqOpt();
      if (AcceptType(TokenType::kInteger)) return true;
      return Ident();
    // These options all take an optional '=' and a text literal.
    case Kw::kComment: case Kw::kCompression: case Kw::kConnection: case Kw::kPassword:
    case Kw::kEngineAttribute: case Kw::kSecondaryEngineAttribute:
      ++pos_;
      return OptionText();
    case Kw::kData:
    case Kw::kIndex:
      // DATA and INDEX count as options only when DIRECTORY follows. Otherwise the token is left
      // unhandled, so, for example, an INDEX in an ALTER TABLE item list is not taken as an
      // option.
      if (!Is(Kw::kDirectory, 1)) break;
      pos_ += 2;
      return OptionText();
    case Kw::kInsertMethod:
      ++pos_;
      EqOpt();
      // INSERT_METHOD accepts exactly NO, FIRST or LAST.
      if (Accept(Kw::kNo) || Accept(Kw::kFirst) || Accept(Kw::kLast)) return true;
      return Fail("expected NO, FIRST or LAST");
    case Kw::kPackKeys: case Kw::kStatsAutoRecalc: case Kw::kStatsPersistent:
    case Kw::kStatsSamplePages:
      ++pos_;
      // These options accept DEFAULT in place of the number.
      return OptionNumberOrDefault();
    case Kw::kRowFormat:
      ++pos_;
      return OptionName();
    case Kw::kTablespace:
      ++pos_;
      EqOpt();
      if (!Ident()) return false;
      // TABLESPACE may be followed by STORAGE, which must then be DISK or MEMORY.
      if (Accept(Kw::kStorage) && !Accept(Kw::kDisk) && !Expect(Kw::kMemory)) return false;
      return true;
    case Kw::kStorage:
      ++pos_;
      if (Accept(Kw::kDisk) || Accept(Kw::kMemory)) return true;
      return Fail("expected DISK or MEMORY");
    case Kw::kUnion:
      ++pos_;
      EqOpt();
      if (!ExpectType(TokenType::kLParen)) return false;
      // An empty "UNION = ()" is accepted; the table list is read only when ')' does not come
      // next.
      if (!IsType(TokenType::kRParen) && !TableNameList()) return false;
      return ExpectType(TokenType::kRParen);
    case Kw::kStart:
      // START counts as an option only as START TRANSACTION. Otherwise it falls through as
      // unhandled.
      if (!Is(Kw::kTransaction, 1)) break;
      pos_ += 2;
      return true;
    default:
      break;
  }
  *handled = false;
  // No option matched; handled has just been cleared and nothing has been consumed.
  return false;
}

// table_option [[,] table_option]..., the commas only where `commas`
bool Grammar::TableOptions(bool commas) {
  while (true) {
    // The mark is taken before the optional comma. A comma followed by something that is not an
    // option can then be given back.
    ParseMark m = Mark();
    bool comma = commas && AcceptType(TokenType::kComma);
    bool handled;
    bool ok = TableOption(&handled);
    if (!handled) {
      // The comma is restored so the caller sees it, for example as a separator between items.
      if (comma) Restore(m);
      // Ending the options is always a success, including when no option was present.
      return true;
    }
    // An option was recognised but its value failed.
    if (!ok) return false;
  }
}

// [[STORAGE] ENGINE [=] e | COMMENT [=] 's' | {DATA | INDEX} DIRECTORY [=] 's'
//   | {MAX_ROWS | MIN_ROWS} [=] n | TABLESPACE [=] ts]...
bool Grammar::PartitionOptions() {
  while (true) {
    // In a partition definition, STORAGE must be followed by ENGINE, unlike the STORAGE table
    // option that takes DISK or MEMORY.
    if (Accept(Kw::kStorage)) {
      if (!Expect(Kw::kEngine)) return false;
      EqOpt();
      if (!IdentOrText()) return false;
    } else if (Accept(Kw::kEngine)) {
      EqOpt();
      if (!IdentOrText()) return false;
    } else if (Accept(Kw::kComment)) {
      EqOpt();
      if (!TextLiteral()) return false;
    } else if ((Is(Kw::kData) || Is(Kw::kIndex)) && Is(Kw::kDirectory, 1)) {
      pos_ += 2;
      EqOpt();
      if (!TextLiteral()) return false;
    } else if (Accept(Kw::kMaxRows) || Accept(Kw::kMinRows) || Accept(Kw::kNodegroup)) {
      EqOpt();
      if (!Integer()) return false;
    } else if (Accept(Kw::kTablespace)) {
      EqOpt();
      if (!Ident()) return false;
    } else {
      // Returns true at the first unrecognised token, including when no option is present.
      return true;
    }
  }
}

// PARTITION p [VALUES {LESS THAN {(exprs) | MAXVALUE} | IN (exprs)}] [options]
//   [(SUBPARTITION s [options], ...)]
bool Grammar::PartitionDefinition() {
  // The PARTITION keyword and the partition's name are both required.
  if (!Expect(Kw::kPartition) || !Ident()) return false;
  if (Accept(Kw::kValues)) {
    if (Accept(Kw::kLess)) {
      if (!Expect(Kw::kThan)) return false;
      // LESS THAN takes either a bare MAXVALUE or a parenthesised list in which each item is
      // MAXVALUE or an expression, as in "(10, MAXVALUE)".
      if (!Accept(Kw::kMaxvalue)) {
        if (!ExpectType(TokenType::kLParen)) return false;
        if (!CommaList([&] { return Accept(Kw::kMaxvalue) || BitExpr(1); })) return false;
        if (!ExpectType(TokenType::kRParen)) return false;
      }
    } else {
      // Any VALUES not followed by LESS must be followed by IN and a parenthesised expression
      // list.
      if (!Expect(Kw::kIn) || !ExprListInParens()) return false;
    }
  }
  if (!PartitionOptions()) return false;
  // A '(' after the options opens the subpartition list. Each entry needs SUBPARTITION and a name,
  // and may have its own options.
  if (AcceptType(TokenType::kLParen)) {
    if (!CommaList([&] {
      if (!Expect(Kw::kSubpartition) || !Ident() || !PartitionOptions()) return false;
      return true;
    })) {
      return false;
    }
    if (!ExpectType(TokenType::kRParen)) return false;
  }
  return true;
}

// PARTITION BY {[LINEAR] HASH (expr) | [LINEAR] KEY [ALGORITHM = n] (cols)
//   | {RANGE | LIST} {(expr) | COLUMNS (cols)}} [PARTITIONS n] [SUBPARTITION BY ...]
//   [(partition_def, ...)]
bool Grammar::PartitionBy() {
  // PARTITION BY is required as a pair.
  if (!Expect(Kw::kPartition) || !Expect(Kw::kBy)) return false;
  // This lambda is shared by the main partitioning and by SUBPARTITION BY, so subpartitions can
  // only be HASH or KEY. LINEAR is optional for both.
  auto hash_or_key = [&] {
    Accept(Kw::kLinear);
    if (Accept(Kw::kHash)) {
      return ExpectType(TokenType::kLParen) && BitExpr(1) && ExpectType(TokenType::kRParen);
    }
    if (!Expect(Kw::kKey)) return false;
    // ALGORITHM after KEY requires '=' and an integer.
    if (Accept(Kw::kAlgorithm) && (!ExpectType(TokenType::kEq) || !Integer())) return false;
    if (!ExpectType(TokenType::kLParen)) return false;
    // An empty column list, "KEY()", is accepted.
    if (!IsType(TokenType::kRParen) && !IdentList()) return false;
    return ExpectType(TokenType::kRParen);
  };
  // RANGE and LIST take either COLUMNS and a column list or one parenthesised expression.
  if (Accept(Kw::kRange) || Accept(Kw::kList)) {
    if (Accept(Kw::kColumns)) {
      if (!ParenIdentList()) return false;
    } else if (!ExpectType(TokenType::kLParen) || !BitExpr(1) || !ExpectType(TokenType::kRParen)) {
      return false;
    }
  } else if (!hash_or_key()) {
    return false;
  }
  // PARTITIONS, when present, must carry a count.
  if (Accept(Kw::kPartitions) && !Integer()) return false;
  if (Accept(Kw::kSubpartition)) {
    if (!Expect(Kw::kBy) || !hash_or_key()) return false;
    // SUBPARTITIONS takes a count, and only after a SUBPARTITION BY clause.
    if (Accept(Kw::kSubpartitions) && !Integer()) return false;
  }
  // The partition definitions are optional; when present they are comma-separated inside
  // parentheses.
  if (AcceptType(TokenType::kLParen)) {
    if (!CommaList([&] { return PartitionDefinition(); })) return false;
    if (!ExpectType(TokenType::kRParen)) return false;
  }
  return true;
}

// [FIRST | AFTER col]
bool Grammar::ColumnPlace() {
  // FIRST and AFTER are both optional, and AFTER needs a column name.
  if (Accept(Kw::kFirst)) return true;
  if (Accept(Kw::kAfter)) return Ident();
  return true;
}

// [NO_WRITE_TO_BINLOG | LOCAL]
void Grammar::NoWriteToBinlogOpt() {
  // At most one of NO_WRITE_TO_BINLOG or LOCAL is taken.
  if (!Accept(Kw::kNoWriteToBinlog)) Accept(Kw::kLocal);
}

// ALL | name, ...
bool Grammar::PartitionNamesOrAll() {
  // ALL stands in for a list of partition names.
  if (Accept(Kw::kAll)) return true;
  return IdentList();
}

// ALTER TABLE t item: ADD ..., CHANGE, MODIFY, DROP ..., ALTER ..., RENAME ..., CONVERT TO
// CHARACTER SET ..., ORDER BY ..., ALGORITHM / LOCK, a partition operation, or table options
bool Grammar::AlterItem() {
  // ADD, DROP, ALTER and CONVERT have been consumed here; their helpers start right after the
  // keyword.
  if (Accept(Kw::kAdd)) return AlterAdd();
  if (Accept(Kw::kChange)) {
    Accept(Kw::kColumn);
    // CHANGE reads the old name, then the new name, then a full definition and an optional
    // position.
    return Ident() && Ident() && ColumnDefinition() && ColumnPlace();
  }
  if (Accept(Kw::kModify)) {
    Accept(Kw::kColumn);
    return Ident() && ColumnDefinition() && ColumnPlace();
  }
  if (Accept(Kw::kDrop)) return AlterDrop();
  if (Accept(Kw::kAlter)) return AlterAlter();
  if (Accept(Kw::kRename)) {
    // RENAME INDEX, KEY or COLUMN renames one name to another. Otherwise the table itself is
    // renamed, preceded by TO, AS or '=' (the '=' is tried only when neither TO nor AS is
    // present).
    if (Accept(Kw::kIndex) || Accept(Kw::kKey) || Accept(Kw::kColumn)) {
      return Ident() && Expect(Kw::kTo) && Ident();
    }
    if (!Accept(Kw::kTo) && !Accept(Kw::kAs)) AcceptType(TokenType::kEq);
    return TableName(nullptr);
  }
  if (Accept(Kw::kConvert)) return AlterConvert();
  // DISABLE and ENABLE must be followed by KEYS.
  if (Accept(Kw::kDisable) || Accept(Kw::kEnable)) return Expect(Kw::kKeys);
  if (Accept(Kw::kForce)) return true;
  // ORDER BY is matched as a pair, so an ORDER not followed by BY falls through to the later
  // checks.
  if (Is(Kw::kOrder) && Is(Kw::kBy, 1)) {
    pos_ += 2;
    return CommaList([&] {
      if (!ColumnRef()) return false;
      if (!Accept(Kw::kAsc)) Accept(Kw::kDesc);
      return true;
    });
  }
  // ALGORITHM and LOCK are only peeked here; AlgorithmOrLock consumes them itself.
  if (Is(Kw::kAlgorithm) || Is(Kw::kLock)) return AlgorithmOrLock();
  // WITH VALIDATION and WITHOUT VALIDATION are matched as pairs.
  if ((Is(Kw::kWith) || Is(Kw::kWithout)) && Is(Kw::kValidation, 1)) {
    pos_ += 2;
    return true;
  }
  // Partition operations are tried before table options, so words such as CHECK or ANALYZE
  // followed by PARTITION are read as partition operations.
  bool handled;
  bool ok = AlterPartition(&handled);
  if (handled) return ok;
  // After one table option, any further options separated only by spaces belong to the same item,
  // as in "ENGINE=InnoDB ROW_FORMAT=DYNAMIC". A comma ends the item and the item list moves on.
  ok = TableOption(&handled);
  if (!handled) return Fail("unknown ALTER TABLE clause");
  if (!ok) return false;
  return TableOptions(false);
}

// (after ADD) PARTITION [nwb] {PARTITIONS n | (partition_def, ...)} | COLUMN (elements)
// | constraint | (elements) | [COLUMN] col definition [place]
bool Grammar::AlterAdd() {
  // ADD PARTITION takes either a PARTITIONS count or a parenthesised list of definitions. With
  // neither, it still succeeds.
  if (Accept(Kw::kPartition)) {
    NoWriteToBinlogOpt();
    if (Accept(Kw::kPartitions)) return Integer();
    if (AcceptType(TokenType::kLParen)) {
      if (!CommaList([&] { return PartitionDefinition(); })) return false;
      return ExpectType(TokenType::kRParen);
    }
    return true;
  }
  bool column = Accept(Kw::kColumn);
  // "ADD COLUMN (a INT, b INT)" reads a parenthesised element list.
  if (column && AcceptType(TokenType::kLParen)) {
    if (!CommaList([&] { return TableElement(); })) return false;
    return ExpectType(TokenType::kRParen);
  }
  // Without COLUMN, a constraint or index is tried first, then a parenthesised element list. Only
  // after both does a single column definition follow.
  if (!column) {
    bool handled;
    bool ok = ConstraintDef(&handled);
    if (handled) return ok;
    if (AcceptType(TokenType::kLParen)) {
      if (!CommaList([&] { return TableElement(); })) return false;
      return ExpectType(TokenType::kRParen);
    }
  }
  // A single column: its name, definition and optional position.
  return Ident() && ColumnDefinition() && ColumnPlace();
}

// (after DROP) {INDEX | KEY} name | PRIMARY KEY | FOREIGN KEY name | {CHECK | CONSTRAINT} name
// | PARTITION names | [COLUMN] col [RESTRICT | CASCADE]
bool Grammar::AlterDrop() {
  // Keyword forms are checked before the column fallback. A plain identifier after DROP is
  // therefore read as a column.
  if (Accept(Kw::kIndex) || Accept(Kw::kKey)) return Ident();
  if (Accept(Kw::kPrimary)) return Expect(Kw::kKey);
  if (Accept(Kw::kForeign)) return Expect(Kw::kKey) && Ident();
  // CHECK and CONSTRAINT each take one name.
  if (Accept(Kw::kCheck) || Accept(Kw::kConstraint)) return Ident();
  if (Accept(Kw::kPartition)) return IdentList();
  Accept(Kw::kColumn);
  if (!Ident()) return false;
  // RESTRICT or CASCADE may follow a dropped column, and at most one of them is taken.
  if (!Accept(Kw::kRestrict)) Accept(Kw::kCascade);
  return true;
}

// (after ALTER) INDEX name {VISIBLE | INVISIBLE} | {CHECK | CONSTRAINT} name [NOT] ENFORCED
// | [COLUMN] col {DROP DEFAULT | SET {VISIBLE | INVISIBLE} | SET DEFAULT value}
bool Grammar::AlterAlter() {
  // ALTER INDEX requires either VISIBLE or INVISIBLE after the name.
  if (Accept(Kw::kIndex)) {
    if (!Ident()) return false;
    if (Accept(Kw::kVisible) || Accept(Kw::kInvisible)) return true;
    return Fail("expected VISIBLE or INVISIBLE");
  }
  if (Accept(Kw::kCheck) || Accept(Kw::kConstraint)) {
    if (!Ident()) return false;
    // NOT is optional; ENFORCED is required.
    Accept(Kw::kNot);
    return Expect(Kw::kEnforced);
  }
  Accept(Kw::kColumn);
  if (!Ident()) return false;
  // DROP after the column must be DROP DEFAULT.
  if (Accept(Kw::kDrop)) return Expect(Kw::kDefault);
  if (!Expect(Kw::kSet)) return false;
  if (Accept(Kw::kVisible) || Accept(Kw::kInvisible)) return true;
  if (!Expect(Kw::kDefault)) return false;
  // SET DEFAULT accepts a parenthesised expression, a signed number or a literal. Unlike the
  // DEFAULT column attribute, it does not take the timestamp functions.
  if (AcceptType(TokenType::kLParen)) return Expr() && ExpectType(TokenType::kRParen);
  if (IsType(TokenType::kPlus) || IsType(TokenType::kMinus)) {
    ++pos_;
    return Number();
  }
  bool handled;
  bool ok = Literal(&handled);
  // When Literal recognised nothing, this fails with a message. When it recognised a literal but
  // failed, its own failure is returned.
  return handled ? ok : Fail("expected a default value");
}

// (after CONVERT) TO {CHARACTER SET | CHARSET} {DEFAULT | cs} [COLLATE {DEFAULT | coll}]
bool Grammar::AlterConvert() {
  // TO is required, followed by CHARACTER SET or CHARSET.
  if (!Expect(Kw::kTo)) return false;
  if (Is(Kw::kCharacter) && Is(Kw::kSet, 1)) {
    pos_ += 2;
  } else if (!Expect(Kw::kCharset)) {
    return false;
  }
  // The character set may be DEFAULT. An optional COLLATE then takes DEFAULT or a name.
  if (!Accept(Kw::kDefault) && !CharsetName()) return false;
  if (Accept(Kw::kCollate) && !Accept(Kw::kDefault) && !CharsetName()) return false;
  return true;
}

// {TRUNCATE | OPTIMIZE | ANALYZE | CHECK | REPAIR | REBUILD} PARTITION names [options]
// | COALESCE PARTITION n | REORGANIZE PARTITION [names INTO (partition_def, ...)]
// | EXCHANGE PARTITION p WITH TABLE t [{WITH | WITHOUT} VALIDATION]
// | {DISCARD | IMPORT} [PARTITION names] TABLESPACE | SECONDARY_LOAD | SECONDARY_UNLOAD
bool Grammar::AlterPartition(bool* handled) {
  *handled = true;
  // Each of these six words counts as a partition operation only when PARTITION follows it.
  if ((Is(Kw::kTruncate) || Is(Kw::kOptimize) || Is(Kw::kAnalyze) || Is(Kw::kCheck) ||
       Is(Kw::kRepair) || Is(Kw::kRebuild)) &&
      Is(Kw::kPartition, 1)) {
    // The operation word is saved before skipping it, because the NO_WRITE_TO_BINLOG rule depends
    // on which operation it was.
    Kw what = Peek().keyword;
    pos_ += 2;
    // TRUNCATE and CHECK take no NO_WRITE_TO_BINLOG or LOCAL. The other four do, as in "OPTIMIZE
    // PARTITION LOCAL p1".
    if (what != Kw::kTruncate && what != Kw::kCheck) NoWriteToBinlogOpt();
    if (!PartitionNamesOrAll()) return false;
    // Any number of check options may follow the partition names.
    while (Accept(Kw::kQuick) || Accept(Kw::kExtended) || Accept(Kw::kUseFrm) || Accept(Kw::kFast) ||
           Accept(Kw::kMedium) || Accept(Kw::kChanged)) {
    }
    return true;
  }
  if (Is(Kw::kCoalesce) && Is(Kw::kPartition, 1)) {
    pos_ += 2;
    NoWriteToBinlogOpt();
    // COALESCE PARTITION takes a count, not names.
    return Integer();
  }
  if (Is(Kw::kReorganize) && Is(Kw::kPartition, 1)) {
    pos_ += 2;
    NoWriteToBinlogOpt();
    // REORGANIZE PARTITION with no names is accepted on its own. Once a name is given, INTO and a
    // parenthesised list of definitions are required.
    if (!IsIdent()) return true;
    if (!IdentList() || !Expect(Kw::kInto) || !ExpectType(TokenType::kLParen)) return false;
    if (!CommaList([&] { return PartitionDefinition(); })) return false;
    return ExpectType(TokenType::kRParen);
  }
  if (Is(Kw::kExchange) && Is(Kw::kPartition, 1)) {
    pos_ += 2;
    // EXCHANGE needs the partition name, WITH TABLE and a table name.
    if (!Ident() || !Expect(Kw::kWith) || !Expect(Kw::kTable) || !TableName(nullptr)) return false;
    if ((Is(Kw::kWith) || Is(Kw::kWithout)) && Is(Kw::kValidation, 1)) pos_ += 2;
    return true;
  }
  // DISCARD and IMPORT are consumed without lookahead, so handled stays true and TABLESPACE is
  // required after them.
  if (Accept(Kw::kDiscard) || Accept(Kw::kImport)) {
    if (Accept(Kw::kPartition) && !PartitionNamesOrAll()) return false;
    return Expect(Kw::kTablespace);
  }
  if (Accept(Kw::kSecondaryLoad) || Accept(Kw::kSecondaryUnload)) return true;
  *handled = false;
  // No partition operation matched, and nothing was consumed.
  return false;
}

// TABLE tbl {PARTITION BY ... | REMOVE PARTITIONING | [item, ...] [PARTITION BY ...]}
bool Grammar::AlterTable() {
  if (!Expect(Kw::kTable) || !TableName(nullptr)) return false;
  // PARTITION BY directly after the table name is the whole statement body.
  if (Is(Kw::kPartition) && Is(Kw::kBy, 1)) return PartitionBy();
  if (Is(Kw::kRemove) && Is(Kw::kPartitioning, 1)) {
    pos_ += 2;
    return true;
  }
  TokenType next = PeekType();
  // "ALTER TABLE t" with nothing after the name is accepted when the statement ends there.
  if (next == TokenType::kEnd || next == TokenType::kSemicolon) return true;
  // After the comma-separated items, a PARTITION BY or a REMOVE PARTITIONING may still follow.
  if (!CommaList([&] { return AlterItem(); })) return false;
  if (Is(Kw::kPartition) && Is(Kw::kBy, 1)) return PartitionBy();
  if (Is(Kw::kRemove) && Is(Kw::kPartitioning, 1)) pos_ += 2;
  return true;
}

// [[DEFAULT] {CHARACTER SET | CHARSET | COLLATE} [=] cs | ENCRYPTION [=] 'Y' | READ ONLY
//   [=] n]...
bool Grammar::DatabaseOptions() {
  while (true) {
    // DEFAULT is read at the top of every round. It must be followed by a charset, collate or
    // encryption option, and READ ONLY is not allowed after it.
    bool had_default = Accept(Kw::kDefault);
    if (Is(Kw::kCharacter) && Is(Kw::kSet, 1)) {
      pos_ += 2;
      EqOpt();
      // Charset and collate values may be DEFAULT or a name.
      if (!Accept(Kw::kDefault) && !CharsetName()) return false;
    } else if (Accept(Kw::kCharset) || Accept(Kw::kCollate)) {
      EqOpt();
      if (!Accept(Kw::kDefault) && !CharsetName()) return false;
    } else if (Accept(Kw::kEncryption)) {
      EqOpt();
      if (!TextLiteral()) return false;
    } else if (!had_default && Is(Kw::kRead) && Is(Kw::kOnly, 1)) {
      pos_ += 2;
      EqOpt();
      // READ ONLY takes DEFAULT or an integer.
      if (!Accept(Kw::kDefault) && !Integer()) return false;
    } else {
      // The loop ends successfully unless a DEFAULT was left without an option, so "DEFAULT READ
      // ONLY" fails.
      return had_default ? Fail("expected a database option") : true;
    }
  }
}

// {DATABASE | SCHEMA} [IF NOT EXISTS] db [options]
bool Grammar::CreateDatabase() {
  // Skips the DATABASE or SCHEMA word that Create peeked at.
  ++pos_;
  if (!IfNotExists()) return false;
  return Ident() && DatabaseOptions();
}

// {DATABASE | SCHEMA} [db] option...
bool Grammar::AlterDatabase() {
  ++pos_;
  // The database name is optional. A word is taken as the name only when it is an identifier other
  // than CHARSET or ENCRYPTION, so "ALTER DATABASE CHARSET utf8mb4" reads CHARSET as an option.
  if (IsIdent() && !Is(Kw::kCharset) && !Is(Kw::kEncryption)) ++pos_;
  size_t before = pos_;
  if (!DatabaseOptions()) return false;
  // At least one option is required. Comparing the position before and after makes "ALTER DATABASE
  // d" on its own fail.
  if (pos_ == before) return Fail("expected a database option");
  return true;
}

// [UNIQUE | FULLTEXT | SPATIAL] INDEX name [USING type] ON tbl (key parts) [options]
//   [ALGORITHM / LOCK]
bool Grammar::CreateIndex() {
  // At most one of UNIQUE, FULLTEXT or SPATIAL is taken, then INDEX and a name are required.
  if (!Accept(Kw::kUnique) && !Accept(Kw::kFulltext)) Accept(Kw::kSpatial);
  if (!Expect(Kw::kIndex) || !Ident()) return false;
  if (Accept(Kw::kUsing) || Accept(Kw::kType)) {
    if (!Accept(Kw::kBtree) && !Accept(Kw::kHash) && !Expect(Kw::kRtree)) return false;
  }
  if (!Expect(Kw::kOn) || !TableName(nullptr) || !KeyPartList() || !IndexOptions()) return false;
  // Any number of ALGORITHM and LOCK clauses may follow, each checked by AlgorithmOrLock.
  while (Is(Kw::kAlgorithm) || Is(Kw::kLock)) {
    if (!AlgorithmOrLock()) return false;
  }
  return true;
}

// [IDENTIFIED {BY {'p' | RANDOM PASSWORD} | WITH plugin [{BY | AS} ...]} [AND ...]]
bool Grammar::AuthOptions() {
  if (!Accept(Kw::kIdentified)) return true;
  // One authentication method: "BY 'p'", "BY RANDOM PASSWORD", or "WITH plugin" followed by an
  // optional "BY ..." or "AS 'hash'".
  auto one = [&] {
    if (Accept(Kw::kBy)) {
      if (Accept(Kw::kRandom)) return Expect(Kw::kPassword);
      return TextLiteral();
    }
    if (!Expect(Kw::kWith) || !IdentOrText()) return false;
    if (Accept(Kw::kBy)) {
      if (Accept(Kw::kRandom)) return Expect(Kw::kPassword);
      return TextLiteral();
    }
    if (Accept(Kw::kAs)) return TextLiteral();
    return true;
  };
  if (!one()) return false;
  // REPLACE and RETAIN CURRENT PASSWORD are read only after the first method, not after the AND
  // methods.
  if (Accept(Kw::kReplace) && !TextLiteral()) return false;
  if (Is(Kw::kRetain)) {
    pos_ += 1;
    if (!Expect(Kw::kCurrent) || !Expect(Kw::kPassword)) return false;
  }
  // At most two more methods can follow, each introduced by AND IDENTIFIED, giving three in all.
  for (int i = 0; i < 2 && Is(Kw::kAnd) && Is(Kw::kIdentified, 1); ++i) {
    pos_ += 2;
    if (!one()) return false;
  }
  return true;
}

// [REQUIRE ...] [WITH resource limits] [PASSWORD ... | ACCOUNT {LOCK | UNLOCK}
//   | ATTRIBUTE s | COMMENT s]...
bool Grammar::AccountOptions() {
  if (Accept(Kw::kRequire)) {
    // REQUIRE takes NONE, SSL or X509 on their own. Otherwise it takes a list of SUBJECT, ISSUER
    // and CIPHER entries.
    if (!(Accept(Kw::kNoneWord) || Accept(Kw::kSsl) || Accept(Kw::kX509))) {
      bool any = false;
      while (Accept(Kw::kSubject) || Accept(Kw::kIssuer) || Accept(Kw::kCipher)) {
        if (!TextLiteral()) return false;
        any = true;
        // AND is consumed only when another SUBJECT, ISSUER or CIPHER follows it, so a trailing
        // AND is left alone.
        if (Is(Kw::kAnd) && (Is(Kw::kSubject, 1) || Is(Kw::kIssuer, 1) || Is(Kw::kCipher, 1))) {
          ++pos_;
        }
      }
      // REQUIRE followed by none of its options fails.
      if (!any) return Fail("expected a REQUIRE option");
    }
  }
  if (Accept(Kw::kWith)) {
    bool any = false;
    while (Accept(Kw::kMaxQueriesPerHour) || Accept(Kw::kMaxUpdatesPerHour) ||
           Accept(Kw::kMaxConnectionsPerHour) || Accept(Kw::kMaxUserConnections)) {
      if (!Integer()) return false;
      any = true;
    }
    // WITH must introduce at least one resource limit.
    if (!any) return Fail("expected a resource option");
  }
  // The remaining account options may come in any order and may repeat.
  while (true) {
    if (Accept(Kw::kAccount)) {
      if (!Accept(Kw::kLock) && !Expect(Kw::kUnlock)) return false;
    } else if (Accept(Kw::kPassword)) {
      // PASSWORD EXPIRE may stand alone or take INTERVAL n DAY, DEFAULT or NEVER.
      if (Accept(Kw::kExpire)) {
        if (Accept(Kw::kInterval)) {
          if (!Integer() || !Expect(Kw::kDay)) return false;
        } else if (!Accept(Kw::kDefault)) {
          Accept(Kw::kNever);
        }
      } else if (Accept(Kw::kHistory)) {
        if (!Accept(Kw::kDefault) && !Integer()) return false;
      } else if (Accept(Kw::kReuse)) {
        if (!Expect(Kw::kInterval)) return false;
        // REUSE INTERVAL takes DEFAULT or a number followed by DAY.
        if (!Accept(Kw::kDefault) && (!Integer() || !Expect(Kw::kDay))) return false;
      } else if (Accept(Kw::kRequire)) {
        if (!Expect(Kw::kCurrent)) return false;
        // REQUIRE CURRENT may be followed by DEFAULT or OPTIONAL.
        if (!Accept(Kw::kDefault)) Accept(Kw::kOptional);
      } else {
        return Fail("expected a PASSWORD option");
      }
    } else if (Accept(Kw::kFailedLoginAttempts)) {
      if (!Integer()) return false;
    } else if (Accept(Kw::kPasswordLockTime)) {
      // PASSWORD_LOCK_TIME takes UNBOUNDED or a number.
      if (!Accept(Kw::kUnbounded) && !Integer()) return false;
    } else if (Accept(Kw::kComment) || Accept(Kw::kAttribute)) {
      if (!TextLiteral()) return false;
    } else {
      return true;
    }
  }
}

// (after USER) [IF NOT EXISTS] user [auth], ... [DEFAULT ROLE roles] [account options]
bool Grammar::CreateUser() {
  if (!IfNotExists()) return false;
  // Each user in the comma-separated list carries its own optional authentication.
  if (!CommaList([&] { return User() && AuthOptions(); })) return false;
  // DEFAULT ROLE is matched as a pair, so a DEFAULT that starts something else is left for the
  // account options.
  if (Is(Kw::kDefault) && Is(Kw::kRole, 1)) {
    pos_ += 2;
    if (!RoleList()) return false;
  }
  return AccountOptions();
}

// (after USER) [IF EXISTS] {USER() IDENTIFIED ... | user {[auth] | DISCARD OLD PASSWORD
//   | DEFAULT ROLE ...}, ...} [account options]
bool Grammar::AlterUser() {
  if (!IfExists()) return false;
  // "USER()" refers to the current account and takes only authentication options.
  if (Is(Kw::kUser) && IsType(TokenType::kLParen, 1)) {
    pos_ += 2;
    if (!ExpectType(TokenType::kRParen)) return false;
    return AuthOptions();
  }
  do {
    if (!User()) return false;
    // DISCARD OLD PASSWORD, and DEFAULT ROLE below, end the statement at once, with no further
    // users or account options.
    if (Accept(Kw::kDiscard)) return Expect(Kw::kOld) && Expect(Kw::kPassword);
    if (Is(Kw::kDefault) && Is(Kw::kRole, 1)) {
      pos_ += 2;
      // DEFAULT ROLE accepts ALL or NONE in place of a role list.
      if (Accept(Kw::kAll) || Accept(Kw::kNoneWord)) return true;
      return RoleList();
    }
    if (!AuthOptions()) return false;
  } while (AcceptType(TokenType::kComma));
  return AccountOptions();
}

// [COMMENT 's' | LANGUAGE SQL | [NOT] DETERMINISTIC | SQL SECURITY {DEFINER | INVOKER}
//   | {CONTAINS SQL | NO SQL | READS SQL DATA | MODIFIES SQL DATA}]..., DETERMINISTIC not in ALTER
bool Grammar::RoutineCharacteristics(bool alter) {
  // Characteristics may come in any order and may repeat. The loop returns true at the first word
  // that starts none of them.
  while (true) {
    if (Accept(Kw::kComment)) {
      if (!TextLiteral()) return false;
    } else if (Accept(Kw::kLanguage)) {
      if (!Expect(Kw::kSql)) return false;
    } else if (!alter && Is(Kw::kNot) && Is(Kw::kDeterministic, 1)) {
      pos_ += 2;
    } else if (!alter && Accept(Kw::kDeterministic)) {
    } else if (Is(Kw::kSql) && Is(Kw::kSecurity, 1)) {
      pos_ += 2;
      if (!Accept(Kw::kDefiner) && !Expect(Kw::kInvoker)) return false;
    } else if (Accept(Kw::kContains)) {
      if (!Expect(Kw::kSql)) return false;
    } else if (Is(Kw::kNo) && Is(Kw::kSql, 1)) {
      pos_ += 2;
    } else if (Accept(Kw::kReads) || Accept(Kw::kModifies)) {
      // READS and MODIFIES must be followed by SQL DATA.
      if (!Expect(Kw::kSql) || !Expect(Kw::kData)) return false;
    } else {
      return true;
    }
  }
}

// (after PROCEDURE or FUNCTION) [IF NOT EXISTS] name ([[IN | OUT | INOUT] p type, ...])
//   [RETURNS type] characteristics body
bool Grammar::CreateRoutine(bool function) {
  if (!IfNotExists()) return false;
  // The routine name may be qualified, and the parameter list needs its parentheses even when
  // empty.
  if (!QualifiedIdent() || !ExpectType(TokenType::kLParen)) return false;
  if (!IsType(TokenType::kRParen)) {
    if (!CommaList([&] {
      // Parameter modes are read only for procedures; a function's parameter starts with its name.
      if (!function && !Accept(Kw::kIn) && !Accept(Kw::kOut)) Accept(Kw::kInout);
      if (!Ident() || !DataType()) return false;
      // A parameter's type may carry a COLLATE name.
      if (Accept(Kw::kCollate) && !CharsetName()) return false;
      return true;
    })) {
      return false;
    }
  }
  if (!ExpectType(TokenType::kRParen)) return false;
  if (function) {
    // Functions require RETURNS and a type, which may carry a COLLATE.
    if (!Expect(Kw::kReturns) || !DataType()) return false;
    if (Accept(Kw::kCollate) && !CharsetName()) return false;
  }
  // Creation allows the DETERMINISTIC forms, and a body must follow.
  return RoutineCharacteristics(false) && RoutineBody();
}

// (after TRIGGER) [IF NOT EXISTS] name {BEFORE | AFTER} {INSERT | UPDATE | DELETE} ON tbl
//   FOR EACH ROW [{FOLLOWS | PRECEDES} t] body
bool Grammar::CreateTrigger() {
  if (!IfNotExists()) return false;
  if (!QualifiedIdent()) return false;
  // The timing must be BEFORE or AFTER, and the event must be INSERT, UPDATE or DELETE.
  if (!Accept(Kw::kBefore) && !Expect(Kw::kAfter)) return false;
  if (!Accept(Kw::kInsert) && !Accept(Kw::kUpdate) && !Expect(Kw::kDelete)) return false;
  // ON table FOR EACH ROW is required in full.
  if (!Expect(Kw::kOn) || !TableName(nullptr) || !Expect(Kw::kFor) || !Expect(Kw::kEach) ||
      !Expect(Kw::kRow)) {
    return false;
  }
  // FOLLOWS or PRECEDES must name another trigger.
  if (Accept(Kw::kFollows) || Accept(Kw::kPrecedes)) {
    if (!Ident()) return false;
  }
  return RoutineBody();
}

// [IF EXISTS]
bool Grammar::IfExists() {
  // Once IF is current, EXISTS must follow it, so "IF NOT EXISTS" fails at NOT.
  if (!Is(Kw::kIf)) return true;
  return Expect(Kw::kIf) && Expect(Kw::kExists);
}

// [IF NOT EXISTS]
bool Grammar::IfNotExists() {
  if (!Is(Kw::kIf)) return true;
  // Once IF is current, NOT EXISTS must follow it in full.
  return Expect(Kw::kIf) && Expect(Kw::kNot) && Expect(Kw::kExists);
}

// AT expr | EVERY expr unit [STARTS expr] [ENDS expr]
bool Grammar::EventSchedule() {
  // AT takes one expression. Otherwise EVERY with an expression and an interval unit is required.
  if (Accept(Kw::kAt)) return Expr();
  if (!Expect(Kw::kEvery) || !Expr() || !IntervalUnit()) return false;
  // STARTS and ENDS are optional, in that order.
  if (Accept(Kw::kStarts) && !Expr()) return false;
  if (Accept(Kw::kEnds) && !Expr()) return false;
  return true;
}

// (after EVENT) [IF NOT EXISTS] name ON SCHEDULE schedule [ON COMPLETION [NOT] PRESERVE]
//   [ENABLE | DISABLE [ON SLAVE]] [COMMENT 's'] DO body
bool Grammar::CreateEvent() {
  if (!IfNotExists()) return false;
  if (!QualifiedIdent()) return false;
  // ON SCHEDULE and a schedule are required for a new event.
  if (!Expect(Kw::kOn) || !Expect(Kw::kSchedule) || !EventSchedule()) return false;
  if (Is(Kw::kOn) && Is(Kw::kCompletion, 1)) {
    pos_ += 2;
    // NOT is optional before PRESERVE.
    Accept(Kw::kNot);
    if (!Expect(Kw::kPreserve)) return false;
  }
  // ON SLAVE is read only after DISABLE. An ENABLE is consumed and ends this clause.
  if (!Accept(Kw::kEnable) && Accept(Kw::kDisable)) {
    if (Is(Kw::kOn) && Is(Kw::kSlave, 1)) pos_ += 2;
  }
  if (Accept(Kw::kComment) && !TextLiteral()) return false;
  // DO and a body are required.
  return Expect(Kw::kDo) && RoutineBody();
}

// (after EVENT) name [ON SCHEDULE schedule] [ON COMPLETION [NOT] PRESERVE] [RENAME TO n]
//   [ENABLE | DISABLE [ON SLAVE]] [COMMENT 's'] [DO body]
bool Grammar::AlterEvent() {
  // Every clause after the name is optional, so "ALTER EVENT e" on its own is accepted.
  if (!QualifiedIdent()) return false;
  if (Is(Kw::kOn) && Is(Kw::kSchedule, 1)) {
    pos_ += 2;
    if (!EventSchedule()) return false;
  }
  if (Is(Kw::kOn) && Is(Kw::kCompletion, 1)) {
    pos_ += 2;
    Accept(Kw::kNot);
    if (!Expect(Kw::kPreserve)) return false;
  }
  // RENAME must be followed by TO and a new, possibly qualified, name.
  if (Accept(Kw::kRename) && (!Expect(Kw::kTo) || !QualifiedIdent())) return false;
  if (!Accept(Kw::kEnable) && Accept(Kw::kDisable)) {
    if (Is(Kw::kOn) && Is(Kw::kSlave, 1)) pos_ += 2;
  }
  if (Accept(Kw::kComment) && !TextLiteral()) return false;
  // A new body is read only when DO is present.
  if (Accept(Kw::kDo)) return RoutineBody();
  return true;
}

// ALTER {TABLE ... | DATABASE ... | USER ... | {PROCEDURE | FUNCTION} name characteristics
//   | [DEFINER = user] {view | EVENT ...}}
bool Grammar::Alter() {
  // Skips the leading ALTER without checking it.
  ++pos_;
  bool ok = [&] {
    if (Is(Kw::kTable)) return AlterTable();
    if (Is(Kw::kDatabase) || Is(Kw::kSchema)) return AlterDatabase();
    if (Accept(Kw::kUser)) return AlterUser();
    if (Accept(Kw::kProcedure) || Accept(Kw::kFunction)) {
      // Routine characteristics are parsed with the alter flag, so DETERMINISTIC is not accepted
      // here.
      return QualifiedIdent() && RoutineCharacteristics(true);
    }
    // ALGORITHM, or SQL SECURITY before any DEFINER, can only start a view.
    if (Is(Kw::kAlgorithm) || (Is(Kw::kSql) && Is(Kw::kSecurity, 1))) {
      return ViewPrefix() && ViewTail();
    }
    if (!Definer()) return false;
    if (Is(Kw::kSql) && Is(Kw::kSecurity, 1)) return ViewPrefix() && ViewTail();
    if (Is(Kw::kView)) return ViewTail();
    if (Accept(Kw::kEvent)) return AlterEvent();
    return Fail("unknown ALTER statement");
  }();
  // As with CREATE, every ALTER ends up as kOther with tables_ emptied, whichever branch ran and
  // whether or not it succeeded.
  kind_ = StatementKind::kOther;
  tables_.clear();
  return ok;
}

// DROP {[TEMPORARY] TABLE[S] [IF EXISTS] tbls [RESTRICT | CASCADE] | {DATABASE | SCHEMA}
//   [IF EXISTS] db | INDEX name ON tbl | VIEW ... | USER ... | ROLE ... | PROCEDURE ... | ...}
bool Grammar::Drop() {
  // Skips the leading DROP without checking it. Unlike Create and Alter, this does not reset kind_
  // or tables_.
  ++pos_;
  if (Is(Kw::kTemporary) || Is(Kw::kTable) || Is(Kw::kTables)) {
    Accept(Kw::kTemporary);
    // TEMPORARY is optional, and either TABLE or TABLES is accepted before the name list.
    if (!Accept(Kw::kTables) && !Expect(Kw::kTable)) return false;
    if (!IfExists() || !TableNameList()) return false;
    if (!Accept(Kw::kRestrict)) Accept(Kw::kCascade);
    return true;
  }
  // A database drop takes an optional IF EXISTS and one name.
  if (Accept(Kw::kDatabase) || Accept(Kw::kSchema)) return IfExists() && Ident();
  if (Accept(Kw::kIndex)) {
    // DROP INDEX needs the index name, ON and the table, and may be followed by any number of
    // ALGORITHM or LOCK clauses.
    if (!Ident() || !Expect(Kw::kOn) || !TableName(nullptr)) return false;
    while (Is(Kw::kAlgorithm) || Is(Kw::kLock)) {
      if (!AlgorithmOrLock()) return false;
    }
    return true;
  }
  if (Accept(Kw::kView)) {
    // Views are dropped as a list, with an optional trailing RESTRICT or CASCADE.
    if (!IfExists() || !TableNameList()) return false;
    if (!Accept(Kw::kRestrict)) Accept(Kw::kCascade);
    return true;
  }
  // Users and roles share the same list rule.
  if (Accept(Kw::kUser) || Accept(Kw::kRole)) return IfExists() && UserList();
  if (Accept(Kw::kProcedure) || Accept(Kw::kFunction) || Accept(Kw::kTrigger) || Accept(Kw::kEvent)) {
    // Stored programs and events take an optional IF EXISTS and one qualified name.
    return IfExists() && QualifiedIdent();
  }
  // DROP PREPARE takes the statement's name.
  if (Accept(Kw::kPrepare)) return Ident();
  return Fail("unknown DROP statement");
}

// TRUNCATE [TABLE] tbl
bool Grammar::Truncate() {
  ++pos_;
  // TABLE is optional, so "TRUNCATE t" and "TRUNCATE TABLE t" both parse.
  Accept(Kw::kTable);
  return TableName(nullptr);
}

// RENAME {TABLE | TABLES} tbl TO tbl, ... | RENAME USER user TO user, ...
bool Grammar::Rename() {
  ++pos_;
  if (Accept(Kw::kUser)) {
    // RENAME USER takes comma-separated "old TO new" pairs.
    return CommaList([&] { return User() && Expect(Kw::kTo) && User(); });
  }
  if (!Accept(Kw::kTables) && !Expect(Kw::kTable)) return false;
  // After TABLE or TABLES, each comma-separated entry is a "from TO to" pair of table names.
  return CommaList([&] { return TableName(nullptr) && Expect(Kw::kTo) && TableName(nullptr); });
}

}  // namespace quillon::sql
