// Statement types and the keyword classifier that reads only a statement's first word.
#pragma once

#include <string_view>

namespace quillon {

// One of the five constant texts below; never a piece of the input.
using StatementType = std::string_view;

inline constexpr StatementType kTypeInsert = "INSERT";
inline constexpr StatementType kTypeUpdate = "UPDATE";
inline constexpr StatementType kTypeDelete = "DELETE";
inline constexpr StatementType kTypeSelect = "SELECT";
inline constexpr StatementType kTypeOther = "OTHER";

// The type that the statement's leading keyword announces: the six bytes after the leading
// blanks (space, tab, LF, CR) compared ASCII case-insensitively with SELECT, INSERT, UPDATE
// and DELETE; "OTHER" for anything else. Reads no further than those six bytes.
StatementType detectQueryType(std::string_view sql);

}  // namespace quillon
