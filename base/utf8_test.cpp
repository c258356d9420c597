// Tests of UTF-8 validation and of the lossy copy's replacement rule.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// Each case checks that AppendSanitizedUtf8 appends after existing content, that its result and
// IsValidUtf8 both say valid exactly when nothing changes, that the output is always valid, and
// that SanitizedUtf8Size predicts the appended size.
TEST(Utf8Test, MaximalSubpartsBecomeOneReplacementEach) {
  struct Case {
    std::string name, in, out;
  };
  const std::string ascii40(40, 'x');
  // Invalid leads, overlong second bytes and surrogates cost one replacement per byte, since each
  // byte is its own maximal subpart; a sequence cut short by a non-continuation byte costs one
  // replacement for the whole cut part, as in the cut three-byte case.
  const Case cases[] = {
      {"empty", "", ""},
      {"ascii past the 16-byte steps", ascii40, ascii40},
      {"every valid length and the extremes",
       "a\xC2\x80\xDF\xBF\xE0\xA0\x80\xE2\x82\xAC\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       "a\xC2\x80\xDF\xBF\xE0\xA0\x80\xE2\x82\xAC\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {"latin-1 letter", "Ren\xE9" "e", "Ren" + R + "e"},
      {"latin-1 at the end", "caf\xE9", "caf" + R},
      {"non-ascii in the 16th and 17th byte", std::string(15, 'a') + "\xE9\xE9" + "b",
       std::string(15, 'a') + R + R + "b"},
      {"lone continuation bytes", "\x80\xBF", R + R},
      {"C0 and C1 leads", "\xC0\xAF\xC1\xBF", R + R + R + R},
      {"F5 to FF leads", "\xF5\xF8\xFF", R + R + R},
      {"overlong three bytes", "\xE0\x80\xAF", R + R + R},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", R + R + R + R},
      {"surrogate", "\xED\xA0\x80", R + R + R},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"cut three-byte sequence", "\xE2\x82" "x", R + "x"},
      {"cut four-byte sequence at the end", "ab\xF0\x9F\x98", "ab" + R},
      {"Unicode's own example (table 3-8)", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + R + R + R + "b" + R + "c" + R + R + "d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "pre:";
    const bool valid = AppendSanitizedUtf8(out, c.in);
    EXPECT_EQ(out, "pre:" + c.out);
    EXPECT_EQ(valid, c.in == c.out);
    EXPECT_EQ(IsValidUtf8(c.in), c.in == c.out);
    EXPECT_TRUE(IsValidUtf8(out));
    EXPECT_EQ(SanitizedUtf8Size(c.in), c.out.size());
  }
}

TEST(Utf8Test, ReservesTheExactResult) {
  // One bad byte in a long text must not double the text's storage.
  std::string text(1 << 20, 'a');
  text[100] = '\xE9';
  std::string out;
  AppendSanitizedUtf8(out, text);
  EXPECT_EQ(out.size(), text.size() + 2);
  EXPECT_EQ(out.capacity(), out.size());
}

TEST(Utf8Test, SequencesAcrossTheCopyBlocks) {
  // The copy works in blocks of 16 KiB; a character or an ill-formed sequence may straddle
  // the boundary.
  for (size_t lead : {16381, 16382, 16383, 16384}) {
    SCOPED_TRACE(lead);
    const std::string head(lead, 'a');
    std::string out;
    EXPECT_TRUE(AppendSanitizedUtf8(out, head + "\xF0\x9F\x98\x80" + "z"));
    EXPECT_EQ(out, head + "\xF0\x9F\x98\x80" + "z");
    out.clear();
    EXPECT_FALSE(AppendSanitizedUtf8(out, head + "\xF0\x9F\x98" + "z" + "\xE9"));
    EXPECT_EQ(out, head + R + "z" + R);
  }
}

TEST(Utf8Test, ValidPrefixStopsBeforeTheFirstBadSequence) {
  EXPECT_EQ(ValidUtf8Prefix("abc\xE2\x82\xAC" "d\xE2\x82"), 7u);
  EXPECT_EQ(ValidUtf8Prefix(std::string(20, 'q') + "\xFF"), 20u);
}

}  // namespace
}  // namespace quillon
