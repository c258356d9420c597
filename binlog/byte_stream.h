// ByteStream: the unread part of a binlog, from a file through a reusable buffer or from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/file.h"
#include "base/result.h"

namespace quillon::binlog {

// A byte array that, unlike a vector, leaves new bytes uninitialised: reads and decompression
// fill them. It keeps the counts that show what the reader holds and copies.
class ByteBuffer {
 public:
  char* data() { return data_.get(); }
  size_t size() const { return size_; }
  size_t peak_size() const { return peak_size_; }
  uint64_t bytes_moved() const { return bytes_moved_; }

  // Replaces the storage by `size` bytes that begin with the `keep` bytes at `from`, which may
  // lie in the old storage.
  void Reallocate(size_t size, const char* from, size_t keep);
  // Moves the `n` bytes at `from`, inside this buffer, to its start.
  void MoveToFront(const char* from, size_t n);

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t peak_size_ = 0;
  uint64_t bytes_moved_ = 0;
};

// A window over the unread input. Events that lie whole in the window are decoded in place.
class ByteStream {
 public:
  explicit ByteStream(std::string_view data) : window_(data.data()), window_size_(data.size()) {}
  // `standard_size` is the buffer's size between events: an event larger than it grows the
  // buffer, and GiveBack returns to it after the event.
  ByteStream(File* file, ByteBuffer* buffer, size_t standard_size);

  // Makes `n` bytes available at data() and returns how many bytes from data() on the input
  // holds: `n` or more, or fewer when it ends first. A read error keeps the bytes read before it
  // available. A regular file that cannot hold `n` more bytes is not read: an event size beyond
  // the end of the file costs no memory.
  Result<size_t> Ensure(size_t n) {
    if (available() >= n || file_ == nullptr || at_eof_) return available();
    return Refill(n);
  }

  // After an event that grew the buffer: back to the standard size, so that one large event
  // does not hold its memory for the rest of the run.
  void GiveBack() {
    if (file_ != nullptr && buffer_->size() > standard_size_) Shrink();
  }

  const char* data() const { return window_ + position_; }
  size_t available() const { return window_size_ - position_; }
  void Consume(size_t n) {
    position_ += n;
    offset_ += n;
  }
  // File offset of data().
  uint64_t offset() const { return offset_; }

 private:
  Result<size_t> Refill(size_t n);
  void Shrink();

  File* file_ = nullptr;
  ByteBuffer* buffer_ = nullptr;
  size_t standard_size_ = 0;
  bool regular_file_ = false;
  bool at_eof_ = false;
  // The bytes read and not yet given up: window_[0, window_size_), of which position_ are consumed.
  const char* window_;
  size_t window_size_ = 0;
  size_t position_ = 0;
  uint64_t offset_ = 0;
};

}  // namespace quillon::binlog
