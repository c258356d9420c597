// Lexical path rules: base name, cleaning and joining, without touching the file system.
#pragma once

#include <string>
#include <string_view>

namespace quillon {

// The last element of `path` after dropping trailing '/': "." for "", "/" for slashes only.
std::string BaseName(std::string_view path);
// The shortest lexically equivalent path: runs of '/' merged, "." dropped, ".." resolved
// against a preceding name, trailing '/' dropped except for the root, "" becomes ".".
std::string CleanPath(std::string_view path);
// `dir` + "/" + `name`, cleaned; an absolute `name` is appended, an empty one gives `dir` cleaned.
std::string JoinPath(std::string_view dir, std::string_view name);

}  // namespace quillon
