// File: an owned POSIX file descriptor with error-returning I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quillon {

class File {
 public:
  File() = default;
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  ~File();

  // Opens `path` with open(2) flags and creation mode; the error names the operation and path.
  static Result<File> Open(const std::string& path, int flags, unsigned mode = 0);

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Writes all of `data` or fails.
  Status WriteAll(const void* data, size_t size);
  // Reads up to `size` bytes, retrying on EINTR and short reads until EOF; returns the count.
  Result<size_t> ReadFull(void* data, size_t size);
  // Reads at most `size` bytes at `offset`; returns the count (short only at EOF).
  Result<size_t> ReadAt(void* data, size_t size, uint64_t offset);
  Status Seek(uint64_t offset);
  // Closes the descriptor; a second call does nothing.
  Status Close();

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace quillon
