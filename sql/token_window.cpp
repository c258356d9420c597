// The token window: the lexer called in batches, consumed tokens dropped from the front.
#include "sql/token_window.h"

#include <algorithm>

namespace quillon::sql {

void TokenWindow::Reset(std::string_view sql) {
  lexer_.Reset(sql);
  if (tokens_.capacity() > kKeptCapacity) std::vector<Token>().swap(tokens_);
  tokens_.clear();
  tokens_.reserve(2 * kBatch);
  begin_ = 0;
  last_ = Token{};
  peak_tokens_ = 0;
  peak_capacity_ = tokens_.capacity();
  Remember();
}

void TokenWindow::DropBefore(size_t keep_from) {
  size_t drop = std::min(keep_from, begin_ + tokens_.size()) - begin_;
  // Dropping only when at least half goes keeps the moves to a constant per token.
  if (drop == 0 || 2 * drop < tokens_.size()) return;
  tokens_.erase(tokens_.begin(), tokens_.begin() + static_cast<std::ptrdiff_t>(drop));
  begin_ += drop;
}

Token TokenWindow::Fetch(size_t index, size_t keep_from) {
  // Never asked for by the grammar, which only steps back to a kept mark; an error token
  // fails the parse rather than reading a dropped slot.
  if (index < begin_) return Token{TokenType::kError, 0, Kw::kNone, 0, 0};
  while (!Holds(index)) {
    if (lexer_.done()) return last_;
    DropBefore(keep_from);
    lexer_.Append(tokens_, kBatch);
    if (lexer_.done()) last_ = tokens_.back();
    peak_tokens_ = std::max(peak_tokens_, tokens_.size());
    peak_capacity_ = std::max(peak_capacity_, tokens_.capacity());
    Remember();
  }
  return Get(index);
}

void TokenWindow::LexToEnd() {
  while (!lexer_.done()) {
    begin_ += tokens_.size();
    tokens_.clear();
    lexer_.Append(tokens_, kBatch);
  }
  if (!tokens_.empty()) last_ = tokens_.back();
  Remember();
}

}  // namespace quillon::sql
