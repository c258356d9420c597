// ByteStream: refills, growth and give-back of the binlog reader's read buffer.
#include "binlog/byte_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace quillon::binlog {

void ByteBuffer::Reallocate(size_t size, const char* from, size_t keep) {
  std::unique_ptr<char[]> fresh(size > 0 ? new char[size] : nullptr);
  if (keep > 0) std::memcpy(fresh.get(), from, keep);
  bytes_moved_ += keep;
  data_ = std::move(fresh);
  size_ = size;
  peak_size_ = std::max(peak_size_, size);
}

void ByteBuffer::MoveToFront(const char* from, size_t n) {
  std::memmove(data_.get(), from, n);
  bytes_moved_ += n;
}

ByteStream::ByteStream(File* file, ByteBuffer* buffer, size_t standard_size)
    : file_(file), buffer_(buffer), standard_size_(standard_size), window_(buffer->data()) {
  struct stat info;
  regular_file_ = ::fstat(file->fd(), &info) == 0 && S_ISREG(info.st_mode);
}

Result<size_t> ByteStream::Refill(size_t n) {
  const size_t tail = available();
  bool tail_at_front = position_ == 0;
  if (n > buffer_->size() && regular_file_) {
    // The size is asked anew each time, for a file that grows while it is read.
    struct stat info;
    if (::fstat(file_->fd(), &info) == 0) {
      const uint64_t file_size = static_cast<uint64_t>(info.st_size);
      const uint64_t held = file_size > offset_ ? file_size - offset_ : 0;
      if (held < n) return static_cast<size_t>(std::max<uint64_t>(held, tail));
      // The file holds the whole event: the buffer grows to it at once, taking only its start.
      buffer_->Reallocate(n, data(), tail);
      tail_at_front = true;
    }
  }
  // Only the start of an event that spans a refill is moved; it is then completed in place.
  if (!tail_at_front && tail > 0) buffer_->MoveToFront(data(), tail);
  window_ = buffer_->data();
  position_ = 0;
  window_size_ = tail;
  while (window_size_ < n && !at_eof_) {
    // Where the size of the input is not known, growing step by step, as the bytes arrive, keeps
    // a corrupt event size from claiming more memory than the input holds.
    if (window_size_ == buffer_->size()) {
      buffer_->Reallocate(std::min(n, buffer_->size() * 2), buffer_->data(), window_size_);
      window_ = buffer_->data();
    }
    const size_t room = buffer_->size() - window_size_;
    Result<size_t> got = file_->ReadFull(buffer_->data() + window_size_, room);
    if (!got.ok()) return std::move(got).error();
    if (*got < room) at_eof_ = true;
    window_size_ += *got;
  }
  return available();
}

void ByteStream::Shrink() {
  if (available() > standard_size_) return;
  const size_t unread = available();
  buffer_->Reallocate(standard_size_, data(), unread);
  window_ = buffer_->data();
  window_size_ = unread;
  position_ = 0;
}

}  // namespace quillon::binlog
