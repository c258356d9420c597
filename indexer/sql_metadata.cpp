// Statement classification from the parsed statement: its type and the tables it names.
#include "indexer/indexer.h"

namespace quillon {
namespace {

StatementType TypeOfKind(sql::StatementKind kind) {
  switch (kind) {
    case sql::StatementKind::kDelete: return kTypeDelete;
    case sql::StatementKind::kSelect: return kTypeSelect;
    case sql::StatementKind::kInsert: return kTypeInsert;
    case sql::StatementKind::kUpdate: return kTypeUpdate;
    case sql::StatementKind::kOther: break;
  }
  return kTypeOther;
}

}  // namespace

SQLSourceMetadata BinlogIndexer::ExtractSQLMetadata(StatementType stmtType, std::string_view sql,
                                                    std::string_view defaultDatabase) {
  SQLSourceMetadata result;
  result.Tables.reserve(2);
  const sql::Statement* stmt = sqlParser.Parse(sql);
  if (stmt == nullptr) return result;
  const std::string_view defaultDB = internString(defaultDatabase);
  if (stmtType != kTypeOther) {
    result.Type = TypeOfKind(stmt->kind);
    if (stmt->kind == sql::StatementKind::kInsert) {
      // The target alone, named as written: it has no alias.
      if (!stmt->tables.empty()) {
        if (auto name = sql::NameOf(stmt->tables.front())) result.Tables.push_back(makeTable(*name, defaultDB));
      }
    } else {
      // DELETE, SELECT and UPDATE; a statement of the fifth kind has no table list.
      for (const sql::TableExpr& t : stmt->tables) extractTable(t, result, defaultDB);
    }
  }
  if (result.Tables.empty() && !defaultDB.empty()) result.Tables = {SQLTable{defaultDB, {}}};
  return result;
}

void BinlogIndexer::extractTable(const sql::TableExpr& tableExpr, SQLSourceMetadata& result,
                                 std::string_view defaultDB) {
  if (tableExpr.kind != sql::TableExprKind::kTable && tableExpr.kind != sql::TableExprKind::kDerived) return;
  auto name = sql::NameOf(tableExpr);
  if (!name) return;
  result.Tables.push_back(makeTable(*name, defaultDB));
}

SQLTable BinlogIndexer::makeTable(const sql::TableName& table, std::string_view defaultDB) {
  SQLTable entry;
  entry.Database = table.qualifier.empty() ? defaultDB : internString(table.qualifier);
  entry.Table = internString(table.name);
  return entry;
}

}  // namespace quillon
