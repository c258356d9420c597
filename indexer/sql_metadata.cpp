// Statement classification from the parsed statement: its type and the tables it names.
#include "indexer/indexer.h"

namespace quillon {

SQLSourceMetadata BinlogIndexer::ExtractSQLMetadata(StatementType stmtType, std::string_view sql,
                                                    std::string_view defaultDatabase) {
  SQLSourceMetadata result;
  result.Tables.reserve(2);
  const sql::Statement* stmt = sqlParser.Parse(sql);
  if (stmt == nullptr) return result;
  const std::string_view defaultDB = internString(defaultDatabase);
  if (stmtType != kTypeOther) {
    switch (stmt->kind) {
      case sql::StatementKind::kDelete:
        result.Type = kTypeDelete;
        for (const sql::TableExpr& t : stmt->tables) extractTable(t, result, defaultDB);
        break;
      case sql::StatementKind::kSelect:
        result.Type = kTypeSelect;
        for (const sql::TableExpr& t : stmt->tables) extractTable(t, result, defaultDB);
        break;
      case sql::StatementKind::kInsert:
        result.Type = kTypeInsert;
        if (!stmt->tables.empty()) {
          if (auto name = sql::NameOf(stmt->tables.front())) result.Tables.push_back(makeTable(*name, defaultDB));
        }
        break;
      case sql::StatementKind::kUpdate:
        result.Type = kTypeUpdate;
        for (const sql::TableExpr& t : stmt->tables) extractTable(t, result, defaultDB);
        break;
      case sql::StatementKind::kOther:
        break;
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
