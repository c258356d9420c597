// Keyword classification of a statement text without parsing it.
#include "indexer/query_type.h"

#include <cstddef>

#include "sql/ascii.h"

namespace quillon {

StatementType detectQueryType(std::string_view sql) {
  size_t i = 0;
  while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\t' || sql[i] == '\n' || sql[i] == '\r')) ++i;
  if (i == sql.size()) return kTypeOther;
  StatementType candidate;
  // OR 0x20 folds exactly the bytes S, I, U, D (and their lower-case forms) onto s, i, u, d.
  switch (static_cast<unsigned char>(sql[i]) | 0x20) {
    case 's': candidate = kTypeSelect; break;
    case 'i': candidate = kTypeInsert; break;
    case 'u': candidate = kTypeUpdate; break;
    case 'd': candidate = kTypeDelete; break;
    default: return kTypeOther;
  }
  if (sql.size() - i < 6) return kTypeOther;
  return sql::EqualsIgnoringAsciiCase(sql.substr(i, 6), candidate) ? candidate : kTypeOther;
}

}  // namespace quillon
