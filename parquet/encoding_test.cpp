// Byte-level checks of the Thrift compact encoder and the value encodings against known-good bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parquet/encoding.h"
#include "parquet/thrift.h"

namespace quillon::parquet {
namespace {

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

TEST(ThriftWriterTest, CompactProtocolBytes) {
  std::string out;
  ThriftWriter t(&out);
  t.I32(1, 5);
  t.Binary(2, "hi");
  t.BeginList(3, ThriftType::kI32, 3);
  t.ElementI32(1);
  t.ElementI32(-1);
  t.ElementI32(300);
  t.Bool(4, true);
  t.I64(20, -2);  // a jump of 16 needs the long field header
  t.EndStruct();
  EXPECT_EQ(out, Bytes({0x15, 0x0a, 0x18, 0x02, 0x68, 0x69, 0x19, 0x35, 0x02, 0x01, 0xd8, 0x04, 0x11, 0x06, 0x28, 0x03, 0x00}));
}

TEST(ThriftWriterTest, NestedStructsListsAndSignedValues) {
  std::string out;
  ThriftWriter t(&out);
  t.I32(6, 17);
  t.BeginStruct(10);  // LogicalType.INTEGER(32, signed): the inner counters start at 0
  t.BeginStruct(10);
  t.I8(1, 32);
  t.Bool(2, true);
  t.EndStruct();
  t.EndStruct();
  t.I32(11, -1396801389);  // a CRC stored as a signed i32
  t.BeginList(12, ThriftType::kBoolTrue, 1);
  t.ElementBool(false);
  t.BeginList(13, ThriftType::kI32, 20);
  for (int i = 0; i < 20; ++i) t.ElementI32(0);
  t.I16(14, 7);
  t.EndStruct();
  std::string want = Bytes({0x65, 0x22, 0x4c, 0xac, 0x13, 0x20, 0x11, 0x00, 0x00, 0x15, 0xd9, 0xfd, 0x8b, 0xb4, 0x0a,
                            0x19, 0x11, 0x02, 0x19, 0xf5, 0x14});
  want += std::string(20, '\0');
  want += Bytes({0x14, 0x0e, 0x00});
  EXPECT_EQ(out, want);
}

std::string Dbp(std::vector<uint32_t> v) {
  std::string out;
  AppendDeltaBinaryPacked(v, &out);
  return out;
}

TEST(DeltaBinaryPackedTest, KnownEncodings) {
  // Lengths 5, 3, 8: deltas -2 and 5, one miniblock of width 3 padded to 32 values.
  std::string want = Bytes({0x80, 0x01, 0x04, 0x03, 0x0a, 0x03, 0x03, 0x00, 0x00, 0x00, 0x38});
  want += std::string(11, '\0');
  EXPECT_EQ(Dbp({5, 3, 8}), want);
  EXPECT_EQ(Dbp({5}), Bytes({0x80, 0x01, 0x04, 0x01, 0x0a}));
  EXPECT_EQ(Dbp({}), Bytes({0x80, 0x01, 0x04, 0x00, 0x00}));
  EXPECT_EQ(Dbp({5, 5, 5}), Bytes({0x80, 0x01, 0x04, 0x03, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x00}));
  // Relative deltas 0..7 at width 3 pack as 88 c6 fa.
  EXPECT_EQ(Dbp({0, 0, 1, 3, 6, 10, 15, 21, 28}).substr(10, 3), Bytes({0x88, 0xc6, 0xfa}));
}

TEST(DeltaBinaryPackedTest, SeveralBlocksAndTheirSize) {
  std::vector<uint32_t> v;
  const uint32_t cycle[] = {3, 10, 4, 10, 5, 10};
  for (int i = 0; i < 200; ++i) v.push_back(cycle[i % 6]);
  const std::string out = Dbp(v);
  ASSERT_EQ(out.size(), 128u);
  // Widths follow the 6-byte header and each min delta. Block 2 holds 71 deltas: two full
  // miniblocks, one partly used, and one unused that keeps its width byte but has no body.
  EXPECT_EQ(out.substr(7, 4), Bytes({4, 4, 4, 4}));
  EXPECT_EQ(out.substr(7 + 4 + 64 + 1, 4), Bytes({4, 4, 4, 0}));

  for (std::vector<uint32_t> base : {std::vector<uint32_t>{}, std::vector<uint32_t>{7}, v,
                                     std::vector<uint32_t>(129, 0x7fffffff)}) {
    std::vector<uint32_t> with = base;
    with.push_back(1);
    EXPECT_EQ(DeltaBinaryPackedSizeWith(base, 1), Dbp(with).size()) << base.size();
  }
}

TEST(TextBoundsTest, SixteenByteCuts) {
  struct Case {
    std::string value, min, max;
  } cases[] = {
      {"", "", ""},
      {"0123456789abcdef", "0123456789abcdef", "0123456789abcdef"},
      {"0123456789abcdefXYZ", "0123456789abcdef", "0123456789abcdeg"},
      {"0123456789abcd\xff\xffXYZ", "0123456789abcd\xff\xff", std::string("0123456789abce\0\0", 16)},
      {std::string(17, '\xff'), std::string(16, '\xff'), std::string(17, '\xff')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextIndexMin(c.value), c.min);
    std::string max = "stale";
    TextIndexMax(c.value, &max);
    EXPECT_EQ(max, c.max);
  }
}

}  // namespace
}  // namespace quillon::parquet
