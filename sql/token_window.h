// The tokens of the statement being parsed: made on demand, and only those the grammar may
// still read are held.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "sql/lexer.h"

namespace quillon::sql {

class TokenWindow {
 public:
  // Starts over on `sql`. A window that grew for a long statement is given back.
  void Reset(std::string_view sql);

  // Tokens are numbered from 0 in text order; Holds(i) tells whether token i is at hand.
  bool Holds(size_t index) const { return index - begin_ < held_; }
  const Token& Get(size_t index) const { return held_tokens_[index - begin_]; }
  // Token `index`, made now if need be; the text's last token for any index past it. The
  // tokens before `keep_from` (at most `index`) are never asked for again and may go.
  Token Fetch(size_t index, size_t keep_from);
  // Makes the remaining tokens and keeps none of them, so the lexer's totals are final.
  void LexToEnd();

  const Lexer& lexer() const { return lexer_; }
  // The text's last token, once the lexer is done.
  const Token& last() const { return last_; }
  // The index of the oldest token held.
  size_t begin() const { return begin_; }
  // The most tokens held at once since Reset, and the bytes they were held in.
  size_t peak_tokens() const { return peak_tokens_; }
  size_t peak_bytes() const { return peak_capacity_ * sizeof(Token); }

 private:
  // Tokens made per call of the lexer: big enough to keep the lexer in its loop, small
  // enough to stay in the first-level cache.
  static constexpr size_t kBatch = 256;
  // A window that grew past this many tokens (through a long backtracking stretch) is not
  // kept for the next statement.
  static constexpr size_t kKeptCapacity = 4096;

  void DropBefore(size_t keep_from);
  // Caches where the tokens lie, so a look at one costs two loads and a compare.
  void Remember() {
    held_tokens_ = tokens_.data();
    held_ = tokens_.size();
  }

  Lexer lexer_;
  std::vector<Token> tokens_;  // tokens begin_, begin_ + 1, ...
  size_t begin_ = 0;
  const Token* held_tokens_ = nullptr;  // tokens_.data() and tokens_.size(), cached
  size_t held_ = 0;
  Token last_;  // the text's last token (kEnd or kError), once made
  size_t peak_tokens_ = 0;
  size_t peak_capacity_ = 0;
};

}  // namespace quillon::sql
