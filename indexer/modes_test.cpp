// Tests of the mode table's lookups and of the writer options built from a mode.
#include "indexer/modes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/path.h"

namespace quillon {
namespace {

// Each row pairs a word with what FindMode returns and what SettingsForMode picks. FindMode
// accepts only the three exact lower-case names. SettingsForMode falls back to "balanced" for
// every other word, including case variants, a "key=value" form and the empty word.
TEST(ModesTest, WordsAndTheModesTheySelect) {
  const struct {
    const char* word;
    const char* found;     // FindMode: the command line's check
    const char* selected;  // SettingsForMode: what construction uses
  } cases[] = {
      {"low-memory", "low-memory", "low-memory"},
      {"balanced", "balanced", "balanced"},
      {"high-compression", "high-compression", "high-compression"},
      {"Balanced", nullptr, "balanced"},
      {"LOW-MEMORY", nullptr, "balanced"},
      {"compression_mode=low-memory", nullptr, "balanced"},
      {"", nullptr, "balanced"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const ModeSettings* found = FindMode(c.word);
    // A null FindMode result is compared as "none", so a mismatch prints two names instead of two
    // pointers.
    EXPECT_EQ(found ? std::string(found->name) : "none", c.found ? c.found : "none");
    EXPECT_EQ(SettingsForMode(c.word).name, c.selected);
  }
}

TEST(ModesTest, WriterOptionsCarryTheModeAndResolveThePageBufferDirectory) {
  // "base" is a relative path, and the check on low.temp_dir further down expects it joined onto
  // the working directory.
  const parquet::WriterOptions low = WriterOptionsFor(SettingsForMode("low-memory"), "base");
  EXPECT_EQ(low.codec, parquet::Codec::kSnappy);
  EXPECT_EQ(low.rows_per_row_group, 100);
  EXPECT_FALSE(low.page_buffers_in_files);
  // In the memory modes the page buffer memory limit is twice one page buffer. High-compression
  // instead keeps pages in files and sets the limit to 0.
  EXPECT_EQ(low.page_buffer_memory_limit, 2 * low.page_buffer_size);
  const parquet::WriterOptions balanced = WriterOptionsFor(SettingsForMode("balanced"), "/data/base");
  EXPECT_FALSE(balanced.page_buffers_in_files);
  EXPECT_EQ(balanced.page_buffer_memory_limit, 2 * balanced.page_buffer_size);
  // Pages held in memory may still move to a file, so the memory modes resolve it too.
  EXPECT_EQ(balanced.temp_dir, "/data/base");

  const ModeSettings& high = SettingsForMode("high-compression");
  // The double slash, the "idx/.." step and the trailing slash are all normalized away, which
  // leaves "/data/base".
  const parquet::WriterOptions o = WriterOptionsFor(high, "/data//idx/../base/");
  EXPECT_EQ(o.codec, parquet::Codec::kZstd);
  EXPECT_EQ(o.zstd_level, high.zstdLevel);
  EXPECT_EQ(o.page_buffer_size, 67108864u);
  EXPECT_EQ(o.rows_per_row_group, 50000);
  EXPECT_TRUE(o.page_statistics);
  EXPECT_TRUE(o.page_buffers_in_files);
  EXPECT_EQ(o.page_buffer_memory_limit, 0u);
  EXPECT_EQ(o.temp_dir, "/data/base");
  // If getcwd fails, for example because the path does not fit in 4096 bytes, the ASSERT stops the
  // test before cwd is used below.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // "." is dropped and "d/.." cancels out, so the relative path resolves to cwd joined with
  // "sub/e".
  EXPECT_EQ(WriterOptionsFor(high, "sub/./d/../e").temp_dir, JoinPath(cwd, "sub/e"));
  EXPECT_EQ(low.temp_dir, JoinPath(cwd, "base"));
  // An empty directory resolves to the working directory itself.
  EXPECT_EQ(WriterOptionsFor(high, "").temp_dir, std::string(cwd));
  // A relative directory is resolved, not reported as an error.
  EXPECT_FALSE(WriterOptionsFor(high, "rel").temp_dir_error.has_value());
}

}  // namespace
}  // namespace quillon
