// TempDir: a fresh directory for one test, removed with its contents afterwards.
#pragma once

#include <filesystem>
#include <string>

namespace quillon::testing {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }
  std::string Join(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Reads a whole file into a string (empty when it cannot be read).
std::string ReadFileToString(const std::string& path);
// Writes `data` to `path`, replacing it.
void WriteStringToFile(const std::string& path, const std::string& data);

}  // namespace quillon::testing
