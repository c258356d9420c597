// Unescaped copies of back-quoted names, in blocks that never move, so views into them stay
// valid until the next statement.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace quillon::sql {

class NameStore {
 public:
  struct Mark {
    size_t block = 0;
    size_t used = 0;
  };

  // The body of a back-quoted name with each doubled back-quote read as one.
  std::string_view Unescape(std::string_view body) {
    if (blocks_.empty() || used_ + body.size() > blocks_[current_].capacity) NextBlock(body.size());
    char* start = blocks_[current_].data.get() + used_;
    char* out = start;
    for (size_t i = 0; i < body.size(); ++i) {
      *out++ = body[i];
      if (body[i] == '`') ++i;
    }
    used_ += static_cast<size_t>(out - start);
    return std::string_view(start, static_cast<size_t>(out - start));
  }

  Mark mark() const { return {current_, used_}; }
  // Forgets the names stored after `m`; their bytes are reused.
  void Restore(const Mark& m) {
    current_ = m.block;
    used_ = m.used;
  }
  // Forgets every name; keeps one block unless a long statement made it large.
  void Reset() {
    if (blocks_.size() > 1) blocks_.resize(1);
    if (!blocks_.empty() && blocks_[0].capacity > kBlockSize) blocks_.clear();
    current_ = 0;
    used_ = 0;
  }
  size_t bytes_held() const {
    size_t bytes = 0;
    for (const Block& b : blocks_) bytes += b.capacity;
    return bytes;
  }

 private:
  static constexpr size_t kBlockSize = 1024;
  struct Block {
    std::unique_ptr<char[]> data;
    size_t capacity = 0;
  };

  // Moves to a block with room for `size` bytes. Blocks after the current one hold only
  // forgotten names, so one too small is replaced.
  void NextBlock(size_t size) {
    size_t next = blocks_.empty() ? 0 : current_ + 1;
    if (next >= blocks_.size() || blocks_[next].capacity < size) {
      blocks_.resize(next);
      size_t capacity = std::max(kBlockSize, size);
      blocks_.push_back(Block{std::make_unique<char[]>(capacity), capacity});
    }
    current_ = next;
    used_ = 0;
  }

  std::vector<Block> blocks_;
  size_t current_ = 0;
  size_t used_ = 0;
};

}  // namespace quillon::sql
