// Tests of File's reads: whole buffers across short reads, positioned reads, the end of file.
#include "base/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>

#include "base/testing/temp_dir.h"

namespace quillon {
namespace {

// A 10-byte file read at several offsets: {4, 100} gets 6 bytes because the pread at offset 10
// returns 0 and ends the loop, and an offset at or past the end returns 0 bytes without an error.
TEST(FileTest, ReadAtReadsFromTheOffsetAndStopsAtTheEnd) {
  testing::TempDir dir;
  testing::WriteStringToFile(dir.Join("f"), "0123456789");
  auto file = File::Open(dir.Join("f"), O_RDONLY);
  ASSERT_TRUE(file.ok()) << file.error().message();
  struct Case {
    uint64_t offset;
    size_t size;
    std::string want;
  } cases[] = {{0, 10, "0123456789"}, {4, 3, "456"}, {4, 100, "456789"}, {10, 5, ""}, {50, 5, ""}};
  for (const auto& c : cases) {
    // The '?' fill is never compared, because only the first *got bytes are checked.
    std::string buffer(c.size, '?');
    auto got = file->ReadAt(buffer.data(), buffer.size(), c.offset);
    ASSERT_TRUE(got.ok()) << got.error().message();
    EXPECT_EQ(buffer.substr(0, *got), c.want) << "offset " << c.offset << " size " << c.size;
  }
  // Positioned reads leave the file position alone.
  std::string buffer(4, '?');
  // After five positioned reads, a plain read still starts at byte 0.
  ASSERT_EQ(*file->ReadFull(buffer.data(), buffer.size()), 4u);
  EXPECT_EQ(buffer, "0123");
}

// The writer sends 2, 3 and 1 bytes 20 ms apart, so the reads usually come back short: the first
// 4-byte ReadFull gathers "ab" and then "cd" of "cde", and the second gathers "e" and "f" before
// the writer's close gives end of file.
TEST(FileTest, ReadFullGathersShortReadsUntilTheEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  File reader(fds[0], "pipe");
  std::thread writer([fd = fds[1]] {
    for (std::string_view piece : {"ab", "cde", "f"}) {
      EXPECT_EQ(write(fd, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
      usleep(20000);
    }
    close(fd);
  });
  std::string buffer(4, '?');
  auto first = reader.ReadFull(buffer.data(), buffer.size());
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(buffer.substr(0, *first), "abcd");
  auto rest = reader.ReadFull(buffer.data(), buffer.size());
  writer.join();
  ASSERT_TRUE(rest.ok());
  EXPECT_EQ(buffer.substr(0, *rest), "ef");
}

// A write-only descriptor makes read(2) and pread(2) fail with EBADF, and both calls build their
// message through the same helper, which names the path.
TEST(FileTest, ReadErrorsNameTheFile) {
  testing::TempDir dir;
  auto file = File::Open(dir.Join("w"), O_WRONLY | O_CREAT, 0644);
  ASSERT_TRUE(file.ok());
  char c;
  auto got = file->ReadFull(&c, 1);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message(), "read " + dir.Join("w") + ": Bad file descriptor");
  auto at = file->ReadAt(&c, 1, 0);
  ASSERT_FALSE(at.ok());
  EXPECT_EQ(at.error().message(), "read " + dir.Join("w") + ": Bad file descriptor");
}

}  // namespace
}  // namespace quillon
