// UTF-8 checks and the lossy copy that stores texts of unknown encoding as valid UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points above
// U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Length of the longest prefix of `text` that is well-formed UTF-8 and ends on a character
// boundary; equals text.size() exactly when the whole text is valid.
size_t ValidUtf8Prefix(std::string_view text);

// The size of `text` once each maximal subpart of an ill-formed sequence is replaced by the
// three bytes of U+FFFD.
size_t SanitizedUtf8Size(std::string_view text);

// Appends `text` to `out`, validating while it copies: a valid text is appended byte for
// byte, and each maximal subpart of an ill-formed sequence becomes U+FFFD (the replacement
// rule of the Unicode standard and of WHATWG's decoder). Room is reserved for the exact
// result: text.size() bytes for a valid text, and for an invalid one the sanitized size,
// counted from its first bad sequence on. Returns whether `text` was valid.
bool AppendSanitizedUtf8(std::string& out, std::string_view text);

}  // namespace quillon
