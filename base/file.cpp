// File descriptor ownership and I/O with errors as values.
#include "base/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quillon {
namespace {

// Calls `read_some(buffer, count, done)` (read(2) or pread(2) after `done` bytes) until `size`
// bytes are in or the file ends, retrying on EINTR; returns the count read.
template <class ReadSome>
Result<size_t> ReadUntilFullOrEnd(const std::string& path, char* buffer, size_t size, ReadSome read_some) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = read_some(buffer + done, size - done, done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError("read " + path, errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

Result<File> File::Open(const std::string& path, int flags, unsigned mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return SystemError("open " + path, errno);
  return File(fd, path);
}

Status File::WriteAll(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError("write " + path_, errno);
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return {};
}

Result<size_t> File::ReadFull(void* data, size_t size) {
  return ReadUntilFullOrEnd(path_, static_cast<char*>(data), size,
                            [this](char* buffer, size_t count, size_t) { return ::read(fd_, buffer, count); });
}

Result<size_t> File::ReadAt(void* data, size_t size, uint64_t offset) {
  return ReadUntilFullOrEnd(path_, static_cast<char*>(data), size, [this, offset](char* buffer, size_t count, size_t done) {
    return ::pread(fd_, buffer, count, static_cast<off_t>(offset + done));
  });
}

Status File::Seek(uint64_t offset) {
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return SystemError("seek " + path_, errno);
  return {};
}

Status File::Close() {
  if (fd_ < 0) return {};
  int fd = fd_;
  fd_ = -1;
  // Linux releases the descriptor even when close fails, so it is never retried.
  if (::close(fd) < 0) return SystemError("close " + path_, errno);
  return {};
}

}  // namespace quillon
