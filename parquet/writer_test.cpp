// Statement files written with each kind of writer options, read back by DuckDB and by an independent JavaScript reader.
#include "parquet/writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/path.h"
#include "base/testing/temp_dir.h"
#include "db/duckdb.h"
#include "parquet/testing/writer_options.h"

namespace quillon::parquet {
namespace {

using quillon::testing::ReadFileToString;
using testing::LargeZstdPagesInFiles;
using testing::MidZstdPages;
using testing::NamedOptions;
using testing::RepresentativeOptions;
using testing::SmallSnappyPages;
using quillon::testing::TempDir;

using Table = std::vector<std::vector<std::string>>;

// Runs a query; BLOB cells come back as raw bytes, others as text, NULL as "NULL".
Table Query(db::Database& db, const std::string& sql) {
  Table table;
  Result<db::QueryResult> result = db.Query(sql);
  if (!result.ok()) {
    ADD_FAILURE() << sql << ": " << result.error().message();
    return table;
  }
  for (uint64_t r = 0; r < result->row_count(); ++r) {
    std::vector<std::string> row;
    for (uint64_t c = 0; c < result->column_count(); ++c) {
      row.push_back(result->IsNull(r, c) ? "NULL" : result->Text(r, c));
    }
    table.push_back(std::move(row));
  }
  return table;
}

std::string QueryError(db::Database& db, const std::string& sql) {
  Result<db::QueryResult> result = db.Query(sql);
  return result.ok() ? "" : result.error().message();
}

struct Output {
  File file;
  std::string path;
};

Output OpenOutput(const std::string& path) {
  Result<File> f = File::Open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
  EXPECT_TRUE(f.ok()) << f.error().message();
  return Output{std::move(f).value(), path};
}

// Rows whose texts the test owns; View() hands them out as the indexer does.
struct OwnedRows {
  std::vector<int32_t> ids;
  std::vector<std::string> texts;
  std::vector<ParquetRow> rows;

  void Add(int32_t id, std::string text) {
    ids.push_back(id);
    texts.push_back(std::move(text));
  }
  std::span<const ParquetRow> View() {
    rows.clear();
    for (size_t i = 0; i < texts.size(); ++i) rows.push_back(ParquetRow{ids[i], texts[i]});
    return rows;
  }
};

// Statement texts of the kinds a binlog holds, with ids 1..n.
OwnedRows Statements(int n) {
  OwnedRows r;
  for (int i = 1; i <= n; ++i) {
    std::string text;
    switch (i % 5) {
      case 0: text = "BEGIN"; break;
      case 1: text = "INSERT INTO orders (id, customer, amount) VALUES (" + std::to_string(i) + ", 'c" +
                     std::to_string(i * 7 % 101) + "', " + std::to_string(i % 977) + ".50)"; break;
      case 2: text = "UPDATE stock SET qty = qty - 1 WHERE item = " + std::to_string(i % 313); break;
      case 3: text = "DELETE FROM sessions WHERE expires < " + std::to_string(1700000000 + i); break;
      default: text = "COMMIT";
    }
    r.Add(i, std::move(text));
  }
  return r;
}

// The digest the JavaScript checker prints for the rows it read.
std::string Digest(const OwnedRows& r) {
  uLong crc = crc32(0L, Z_NULL, 0);
  for (size_t i = 0; i < r.texts.size(); ++i) {
    unsigned char head[8];
    const uint32_t id = static_cast<uint32_t>(r.ids[i]);
    const uint32_t len = static_cast<uint32_t>(r.texts[i].size());
    for (int b = 0; b < 4; ++b) head[b] = static_cast<unsigned char>(id >> (8 * b));
    for (int b = 0; b < 4; ++b) head[4 + b] = static_cast<unsigned char>(len >> (8 * b));
    crc = crc32(crc, head, 8);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(r.texts[i].data()), static_cast<uInt>(r.texts[i].size()));
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08lx", crc);
  return buf;
}

Status WriteAll(const std::string& path, const WriterOptions& options, std::span<const ParquetRow> rows) {
  Output out = OpenOutput(path);
  Writer w(&out.file, options);
  size_t accepted = 0;
  if (Status s = w.Write(rows, &accepted); !s.ok()) return s;
  EXPECT_EQ(accepted, rows.size());
  return w.Close();
}

// Runs the independent reader on `path`; returns its exit code and output lines.
struct Checked {
  int exit_code = -1;
  std::vector<std::string> lines;
  std::string text;
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    }
    return out;
  }
};

Checked RunChecker(const std::string& path, const std::string& flags = "") {
  const std::string cmd = std::string("node ") + QUILLON_SOURCE_DIR + "/parquet/testing/check_parquet.mjs '" + path +
                          "' " + flags + " 2>&1";
  Checked c;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return c;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) c.text.append(buf, n);
  const int status = pclose(p);
  c.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  size_t start = 0;
  while (start < c.text.size()) {
    size_t nl = c.text.find('\n', start);
    if (nl == std::string::npos) nl = c.text.size();
    c.lines.push_back(c.text.substr(start, nl - start));
    start = nl + 1;
  }
  return c;
}

std::string Hex(std::string_view s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char ch : s) {
    out.push_back(digits[ch >> 4]);
    out.push_back(digits[ch & 15]);
  }
  return out;
}

std::vector<std::string> TempBuffers(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.rfind("tmp_buffers.", 0) == 0) names.push_back(name);
  }
  closedir(d);
  return names;
}

off_t FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// A dense multi-row INSERT of `size` bytes, different for each `seed`.
std::string DenseInsert(size_t size, uint32_t seed) {
  std::string text = "INSERT INTO t VALUES ";
  text.reserve(size);
  uint32_t x = seed;
  char row[48];
  while (text.size() + sizeof row < size) {
    x = x * 1103515245 + 12345;
    text.append(row, std::snprintf(row, sizeof row, "(%u,'v%u',%u),", x >> 8, x % 100003, x % 977));
  }
  text.append(size - text.size(), '0');
  return text;
}

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = db::Database::Open(dir_.Join("check.db"));
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    db_ = std::move(opened).value();
  }
  std::string Path(const std::string& name) { return dir_.Join(name); }
  Table Q(const std::string& sql) { return Query(db_, sql); }

  TempDir dir_;
  db::Database db_;
};

TEST_F(WriterTest, EveryOptionSetRoundTripsEveryRowByteForByte) {
  OwnedRows rows = Statements(2600);
  rows.Add(2601, "");
  rows.Add(2602, std::string("caf\xc3\xa9 \xe2\x98\x83 with a \x00 byte", 20));
  std::string big;
  for (int i = 0; big.size() < 5 * 1024 * 1024; ++i) big += "INSERT INTO t VALUES (" + std::to_string(i * 7919 % 100003) + "),";
  rows.Add(2603, big);
  rows.Add(2604, "COMMIT");
  const std::string digest = Digest(rows);

  struct Case {
    const char* name;
    WriterOptions options;
    const char* codec;
    int groups;
    const char* first_min;  // text bounds of the first row group
    const char* first_max_prefix;
  };
  const Case cases[] = {
      {"small-snappy", SmallSnappyPages(), "SNAPPY", 27, "BEGIN", "UPDATE stock SET qty = qty - 1 WHERE item = 97"},
      {"mid-zstd", MidZstdPages(), "ZSTD", 3, "BEGIN", "UPDATE stock SET qty = qty - 1 WHERE item = 99"},
      {"large-zstd-in-files", LargeZstdPagesInFiles(dir_.path()), "ZSTD", 1, "", "caf\xc3\xa9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(std::string(c.name) + ".parquet");
    Status s = WriteAll(path, c.options, rows.View());
    ASSERT_TRUE(s.ok()) << s.error().message();
    EXPECT_TRUE(TempBuffers(dir_.path()).empty());

    // Every row, byte for byte, through DuckDB.
    const std::string file = "read_parquet('" + path + "')";
    Table got = Q("SELECT id, encode(query) FROM " + file + " ORDER BY id");
    ASSERT_EQ(got.size(), rows.texts.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < rows.texts.size(); ++i) {
      if (got[i][0] != std::to_string(rows.ids[i]) || got[i][1] != rows.texts[i]) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u);

    Table meta = Q("SELECT row_group_id, path_in_schema, type, compression, encodings, stats_min_value, "
                   "stats_max_value, num_values FROM parquet_metadata('" + path + "') ORDER BY row_group_id, column_id");
    ASSERT_EQ(meta.size(), 2u * c.groups);
    EXPECT_EQ(meta[0][1], "id");
    EXPECT_EQ(meta[0][2], "INT32");
    EXPECT_EQ(meta[0][3], c.codec);
    EXPECT_EQ(meta[0][4], "PLAIN");
    EXPECT_EQ(meta[0][5], "1");
    EXPECT_EQ(meta[1][1], "query");
    EXPECT_EQ(meta[1][2], "BYTE_ARRAY");
    EXPECT_EQ(meta[1][3], c.codec);
    EXPECT_EQ(meta[1][4], "DELTA_LENGTH_BYTE_ARRAY");
    EXPECT_EQ(meta[1][5], c.first_min);
    EXPECT_EQ(meta[1][6].substr(0, strlen(c.first_max_prefix)), c.first_max_prefix);
    EXPECT_EQ(Q("SELECT max(id), count(*) FROM " + file)[0], (std::vector<std::string>{"2604", "2604"}));
    // Filters are answered through the statistics: wrong bounds would skip the row.
    EXPECT_EQ(Q("SELECT query FROM " + file + " WHERE id = 1234")[0][0], rows.texts[1233]);
    EXPECT_EQ(Q("SELECT id FROM " + file + " WHERE query = 'COMMIT' AND id > 2600")[0][0], "2604");

    // The independent reader sees the same rows and finds every page, CRC and index consistent.
    Checked js = RunChecker(path);
    EXPECT_EQ(js.exit_code, 0) << js.text;
    EXPECT_EQ(js.With("rows "), std::vector<std::string>{"rows count=2604 digest=" + digest}) << js.text;
    EXPECT_EQ(js.With("group ").size(), static_cast<size_t>(c.groups));

    // Bytes that are not UTF-8 are stored unchanged: keeping the column valid is the caller's
    // part. DuckDB refuses to read them as text, quoting them in its error; the independent
    // reader refuses them too, and returns them when told to let them pass.
    OwnedRows odd;
    odd.Add(1, "BEGIN");
    odd.Add(2, std::string("a\xff\xfe\x80z", 5));
    const std::string odd_path = Path(std::string(c.name) + "-odd.parquet");
    ASSERT_TRUE(WriteAll(odd_path, c.options, odd.View()).ok());
    EXPECT_NE(QueryError(db_, "SELECT * FROM read_parquet('" + odd_path + "')").find(R"("a\xFF\xFE\x80z" is not valid UTF8)"),
              std::string::npos);
    Checked odd_strict = RunChecker(odd_path);
    EXPECT_EQ(odd_strict.exit_code, 1) << odd_strict.text;
    EXPECT_EQ(odd_strict.With("error query "), std::vector<std::string>{"error query of id 2 is not valid UTF-8: 61fffe807a"})
        << odd_strict.text;
    Checked odd_js = RunChecker(odd_path, "--allow-invalid-utf8");
    EXPECT_EQ(odd_js.exit_code, 0) << odd_js.text;
    EXPECT_EQ(odd_js.With("rows ")[0], "rows count=2 digest=" + Digest(odd));
  }
}

TEST_F(WriterTest, SchemaAndFooterFields) {
  const std::string path = Path("s.parquet");
  OwnedRows rows = Statements(3);
  ASSERT_TRUE(WriteAll(path, MidZstdPages(), rows.View()).ok());
  Table schema = Q("SELECT name, type, repetition_type, num_children, converted_type, logical_type FROM parquet_schema('" +
                   path + "')");
  ASSERT_EQ(schema.size(), 3u);
  EXPECT_EQ(schema[0], (std::vector<std::string>{"ParquetRow", "NULL", "NULL", "2", "NULL", "NULL"}));
  EXPECT_EQ(schema[1][0], "id");
  EXPECT_EQ(schema[1][1], "INT32");
  EXPECT_EQ(schema[1][2], "REQUIRED");
  EXPECT_EQ(schema[1][4], "INT_32");
  EXPECT_NE(schema[1][5].find("IntType"), std::string::npos) << schema[1][5];
  EXPECT_EQ(schema[2][0], "query");
  EXPECT_EQ(schema[2][1], "BYTE_ARRAY");
  EXPECT_EQ(schema[2][4], "UTF8");
  EXPECT_NE(schema[2][5].find("StringType"), std::string::npos) << schema[2][5];
  EXPECT_EQ(Q("SELECT typeof(query) FROM read_parquet('" + path + "') LIMIT 1")[0][0], "VARCHAR");

  Checked js = RunChecker(path);
  ASSERT_EQ(js.exit_code, 0) << js.text;
  EXPECT_EQ(js.With("file ")[0], "file version=2 rows=3 groups=1 created_by=quillon version 0.1.0");
  EXPECT_EQ(js.With("column_orders ")[0], R"(column_orders [{"field_1":{}},{"field_1":{}}])");
  // Chunk statistics carry min_value and max_value only.
  EXPECT_EQ(js.With("chunk 0 0 ")[0], "chunk 0 0 codec=ZSTD encodings=PLAIN values=3 stats=5,6 min=01000000 max=03000000");
  EXPECT_EQ(js.With("group 0 ")[0], "group 0 rows=3 ordinal=0 offset=4");
}

TEST_F(WriterTest, FileWithoutRowsInEveryOptionSet) {
  for (const NamedOptions& set : RepresentativeOptions(dir_.path())) {
    SCOPED_TRACE(set.name);
    const std::string path = Path("empty.parquet");
    ASSERT_TRUE(WriteAll(path, set.options, {}).ok());
    const std::string bytes = ReadFileToString(path);
    EXPECT_EQ(bytes.substr(0, 4), "PAR1");
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "PAR1");
    EXPECT_EQ(Q("SELECT num_rows, num_row_groups FROM parquet_file_metadata('" + path + "')")[0],
              (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(Q("SELECT count(*) FROM parquet_schema('" + path + "')")[0][0], "3");
    EXPECT_EQ(Q("SELECT count(*) FROM read_parquet('" + path + "')")[0][0], "0");
    Checked js = RunChecker(path);
    EXPECT_EQ(js.exit_code, 0) << js.text;
    EXPECT_EQ(js.With("rows ")[0], "rows count=0 digest=00000000");
  }
}

// The independent reader's UTF-8 check is strict: each of these is a sequence that a lossy
// decoder would quietly replace.
TEST_F(WriterTest, CheckerRefusesEveryTextThatIsNotUtf8) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"caf\xc3\xa9 \xe2\x98\x83 \xf0\x9f\x90\xac", true},  // two-, three- and four-byte characters
      {"\xef\xbb\xbf" "BEGIN", true},                        // a byte-order mark is a character
      {"Ren\xe9" "e", false},                                  // latin-1
      {"tail \xc3", false},                                    // cut inside a character
      {"\xc0\xaf", false},                                     // overlong '/'
      {"\xed\xa0\x80", false},                                // a UTF-16 surrogate
      {"\xf4\x90\x80\x80", false},                            // above U+10FFFF
      {std::string("_binary '\x00\xff'", 13), false},
  };
  OwnedRows rows;
  std::vector<std::string> expected;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int32_t id = static_cast<int32_t>(i + 1);
    rows.Add(id, cases[i].text);
    if (!cases[i].valid) expected.push_back("error query of id " + std::to_string(id) + " is not valid UTF-8: " + Hex(cases[i].text));
  }
  WriterOptions o = LargeZstdPagesInFiles(dir_.path());  // page statistics too
  const std::string path = Path("utf8.parquet");
  ASSERT_TRUE(WriteAll(path, o, rows.View()).ok());
  Checked strict = RunChecker(path);
  EXPECT_EQ(strict.exit_code, 1);
  EXPECT_EQ(strict.With("error query "), expected) << strict.text;
  // The largest value, above U+10FFFF, is the bound of the chunk and of its page.
  EXPECT_EQ(strict.With("error chunk "), std::vector<std::string>{"error chunk 0 1 max is not valid UTF-8: f4908080"});
  EXPECT_EQ(strict.With("error page "), std::vector<std::string>{"error page 0 1 0 max is not valid UTF-8: f4908080"});
  Checked lenient = RunChecker(path, "--allow-invalid-utf8");
  EXPECT_EQ(lenient.exit_code, 0) << lenient.text;
  EXPECT_EQ(lenient.With("rows ")[0], "rows count=9 digest=" + Digest(rows));
}

// Texts of ~1 KiB of letters that Snappy barely shrinks, so a group of 100 outgrows the
// 32 KiB output buffer and reaches the file as soon as it is written.
OwnedRows Incompressible(int n) {
  OwnedRows r;
  uint32_t x = 12345;
  for (int i = 1; i <= n; ++i) {
    std::string t = "INSERT INTO blobs VALUES ('";
    for (int k = 0; k < 1000; ++k) {
      x = x * 1103515245 + 12345;
      t.push_back(static_cast<char>('a' + (x >> 16) % 26));
    }
    t += "')";
    r.Add(i, std::move(t));
  }
  return r;
}

TEST_F(WriterTest, RowGroupsAreWrittenWhenTheNextRowArrives) {
  const std::string path = Path("rg.parquet");
  OwnedRows rows = Incompressible(250);
  std::span<const ParquetRow> all = rows.View();
  Output out = OpenOutput(path);
  Writer w(&out.file, SmallSnappyPages());
  ASSERT_TRUE(w.Write(all.subspan(0, 100)).ok());
  EXPECT_EQ(FileSize(path), 0);
  ASSERT_TRUE(w.Write(all.subspan(100, 1)).ok());
  const off_t after_first = FileSize(path);
  EXPECT_GT(after_first, 4 + 32 * 1024);
  ASSERT_TRUE(w.Write(all.subspan(101, 99)).ok());
  EXPECT_EQ(FileSize(path), after_first);
  ASSERT_TRUE(w.Write(all.subspan(200, 1)).ok());
  const off_t after_second = FileSize(path);
  EXPECT_GT(after_second, after_first + 32 * 1024);
  ASSERT_TRUE(w.Write(all.subspan(201)).ok());
  EXPECT_EQ(FileSize(path), after_second);
  ASSERT_TRUE(w.Close().ok());

  Table groups = Q("SELECT DISTINCT row_group_id, row_group_num_rows FROM parquet_metadata('" + path + "') ORDER BY 1");
  EXPECT_EQ(groups, (Table{{"0", "100"}, {"1", "100"}, {"2", "50"}}));
  Checked js = RunChecker(path);
  EXPECT_EQ(js.exit_code, 0) << js.text;
  EXPECT_EQ(js.With("rows ")[0], "rows count=250 digest=" + Digest(rows));
}

TEST_F(WriterTest, ExactlyOneFullGroupIsWrittenOnlyAtClose) {
  const std::string path = Path("one.parquet");
  OwnedRows rows = Incompressible(100);
  Output out = OpenOutput(path);
  Writer w(&out.file, SmallSnappyPages());
  ASSERT_TRUE(w.Write(rows.View()).ok());
  EXPECT_EQ(FileSize(path), 0);
  ASSERT_TRUE(w.Close().ok());
  EXPECT_EQ(Q("SELECT num_row_groups, num_rows FROM parquet_file_metadata('" + path + "')")[0],
            (std::vector<std::string>{"1", "100"}));
}

TEST_F(WriterTest, PagesAreCutAtTheCollectedSizeAndIndexed) {
  // 1000-byte page buffers: a page is cut once 980 bytes are collected, so 245 ids
  // (4 bytes each) or 70 texts of 10 bytes (14 each) per page.
  WriterOptions o = MidZstdPages();
  o.page_buffer_size = 1000;
  OwnedRows rows;
  for (int i = 1; i <= 500; ++i) rows.Add(i, "text-" + std::to_string(100000 - i));
  const std::string path = Path("pages.parquet");
  ASSERT_TRUE(WriteAll(path, o, rows.View()).ok());

  Checked js = RunChecker(path);
  ASSERT_EQ(js.exit_code, 0) << js.text;
  std::vector<std::string> id_pages = js.With("page 0 0 ");
  ASSERT_EQ(id_pages.size(), 3u);
  EXPECT_NE(id_pages[0].find("values=245 encoding=0 crc=ok stats=none"), std::string::npos) << id_pages[0];
  EXPECT_NE(id_pages[2].find("values=10 "), std::string::npos) << id_pages[2];
  std::vector<std::string> text_pages = js.With("page 0 1 ");
  ASSERT_EQ(text_pages.size(), 8u);
  EXPECT_NE(text_pages[0].find("values=70 encoding=6 crc=ok"), std::string::npos) << text_pages[0];
  // ids rise page by page; the texts fall ("text-9999" first).
  EXPECT_NE(js.With("colindex 0 0 ")[0].find("order=ASCENDING"), std::string::npos);
  EXPECT_NE(js.With("colindex 0 1 ")[0].find("order=DESCENDING"), std::string::npos);
  EXPECT_EQ(Q("SELECT count(*), sum(id) FROM read_parquet('" + path + "')")[0], (std::vector<std::string>{"500", "125250"}));
}

TEST_F(WriterTest, BoundaryOrderOfTheColumnIndex) {
  struct Case {
    const char* name;
    std::vector<std::string> page_texts;  // one text per page
    const char* order;
  } cases[] = {
      {"one page", {"b"}, "UNORDERED"},
      {"rising", {"a", "b", "b", "c"}, "ASCENDING"},
      {"unchanging", {"x", "x"}, "ASCENDING"},
      {"falling", {"c", "b", "b"}, "DESCENDING"},
      {"mixed", {"b", "a", "c"}, "UNORDERED"},
      // Equal once cut to 16 bytes: the stored bounds decide, and they do not change.
      {"equal prefixes", {"0123456789abcdefZ", "0123456789abcdefA"}, "ASCENDING"},
  };
  WriterOptions o = SmallSnappyPages();
  o.page_buffer_size = 1;  // every row makes its own page
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedRows rows;
    for (size_t i = 0; i < c.page_texts.size(); ++i) rows.Add(static_cast<int32_t>(10 - i), c.page_texts[i]);
    const std::string path = Path("order.parquet");
    ASSERT_TRUE(WriteAll(path, o, rows.View()).ok());
    Checked js = RunChecker(path, "--no-rows");
    ASSERT_EQ(js.exit_code, 0) << js.text;
    EXPECT_NE(js.With("colindex 0 1 ")[0].find(std::string("order=") + c.order + " "), std::string::npos)
        << js.With("colindex 0 1 ")[0];
    // The ids fall with every page, except for the one-page chunk.
    EXPECT_NE(js.With("colindex 0 0 ")[0].find(c.page_texts.size() == 1 ? "order=UNORDERED" : "order=DESCENDING"),
              std::string::npos);
  }
}

TEST_F(WriterTest, ColumnIndexCutsTextBoundsToSixteenBytes) {
  const std::string p15(15, 'p');
  struct Case {
    const char* name;
    std::string value;
    std::string index_min, index_max;
  } cases[] = {
      {"20 bytes", p15 + "q" + "rstu", p15 + "q", p15 + "r"},
      {"0xff carry", p15.substr(0, 14) + "a\xff" + "tail", p15.substr(0, 14) + "a\xff", p15.substr(0, 14) + "b" + '\0'},
      {"all 0xff", std::string(16, '\xff') + "more", std::string(16, '\xff'), std::string(16, '\xff') + "more"},
      {"16 bytes", p15 + "z", p15 + "z", p15 + "z"},
      {"short", "BEGIN", "BEGIN", "BEGIN"},
  };
  OwnedRows rows;
  for (size_t i = 0; i < std::size(cases); ++i) rows.Add(static_cast<int32_t>(i + 1), cases[i].value);
  WriterOptions o = SmallSnappyPages();
  o.rows_per_row_group = 1;  // one value alone in its page and its chunk
  const std::string path = Path("bounds.parquet");
  ASSERT_TRUE(WriteAll(path, o, rows.View()).ok());
  Checked js = RunChecker(path, "--allow-invalid-utf8");  // the 0xFF bytes are the point here
  ASSERT_EQ(js.exit_code, 0) << js.text;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string g = std::to_string(i);
    EXPECT_EQ(js.With("colindex " + g + " 1 ")[0], "colindex " + g + " 1 order=UNORDERED mins=" + Hex(cases[i].index_min) +
                                                      " maxs=" + Hex(cases[i].index_max));
    // The chunk statistics hold the whole value.
    EXPECT_NE(js.With("chunk " + g + " 1 ")[0].find("min=" + Hex(cases[i].value) + " max=" + Hex(cases[i].value)),
              std::string::npos);
  }
}

TEST_F(WriterTest, ChunkTextBoundsFollowPagesInAnyOrder) {
  // Texts longer than a page, so each ends a page of its own and the chunk's bounds are
  // widened page by page; one text may be both bounds for a while.
  const auto text = [](char c) { return std::string(3000, c); };
  const struct Case {
    const char* name;
    std::string pages;  // one letter per page
    char min, max;
  } cases[] = {
      {"one page", "M", 'M', 'M'},  {"same twice", "MM", 'M', 'M'}, {"lower after", "MA", 'A', 'M'},
      {"higher after", "MZ", 'M', 'Z'}, {"both after", "MAZ", 'A', 'Z'}, {"back to the first", "AMA", 'A', 'M'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedRows rows;
    for (size_t i = 0; i < c.pages.size(); ++i) rows.Add(static_cast<int32_t>(i + 1), text(c.pages[i]));
    WriterOptions o = SmallSnappyPages();
    o.page_buffer_size = 1024;
    const std::string path = Path("bounds-order.parquet");
    ASSERT_TRUE(WriteAll(path, o, rows.View()).ok());
    Table stats = Q("SELECT stats_min_value, stats_max_value FROM parquet_metadata('" + path + "') WHERE column_id = 1");
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0][0], text(c.min));
    EXPECT_EQ(stats[0][1], text(c.max));
  }
}

TEST_F(WriterTest, PageStatisticsOnlyWhenAskedFor) {
  OwnedRows rows = Statements(20);
  for (bool page_statistics : {false, true}) {
    SCOPED_TRACE(page_statistics);
    WriterOptions o = MidZstdPages();
    o.page_statistics = page_statistics;
    const std::string path = Path("stats.parquet");
    ASSERT_TRUE(WriteAll(path, o, rows.View()).ok());
    Checked js = RunChecker(path, "--no-rows");
    ASSERT_EQ(js.exit_code, 0) << js.text;
    if (!page_statistics) {
      EXPECT_NE(js.With("page 0 1 0 ")[0].find("stats=none"), std::string::npos);
    } else {
      // min, max, min_value and max_value, whole; no counts.
      EXPECT_NE(js.With("page 0 0 0 ")[0].find("stats=1,2,5,6:01000000:14000000"), std::string::npos) << js.text;
      EXPECT_NE(js.With("page 0 1 0 ")[0].find("stats=1,2,5,6:" + Hex("BEGIN") + ":" + Hex(rows.texts[6])),
                std::string::npos)
          << js.text;
    }
    Table stats = Q("SELECT stats_min_value, stats_max_value FROM parquet_metadata('" + path + "') ORDER BY column_id");
    EXPECT_EQ(stats[0], (std::vector<std::string>{"1", "20"}));
    EXPECT_EQ(stats[1][0], "BEGIN");
  }
}

TEST_F(WriterTest, PageBuffersInFilesAreTemporaryFiles) {
  // Small pages, so that both columns have finished pages while the group still fills.
  WriterOptions o = LargeZstdPagesInFiles(dir_.path());
  o.page_buffer_size = 4096;
  o.rows_per_row_group = 3000;
  OwnedRows rows = Statements(4500);
  std::span<const ParquetRow> all = rows.View();
  const std::string path = Path("in_files.parquet");
  Output out = OpenOutput(path);
  Writer w(&out.file, o);
  ASSERT_TRUE(w.Write(all.subspan(0, 100)).ok());
  EXPECT_TRUE(TempBuffers(dir_.path()).empty());  // no page yet
  ASSERT_TRUE(w.Write(all.subspan(100, 2000)).ok());
  std::vector<std::string> files = TempBuffers(dir_.path());
  ASSERT_EQ(files.size(), 2u);
  for (const std::string& f : files) {
    EXPECT_EQ(f.find_first_not_of("0123456789", strlen("tmp_buffers.")), std::string::npos) << f;
    struct stat st;
    ASSERT_EQ(stat(dir_.Join(f).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  ASSERT_TRUE(w.Write(all.subspan(2100, 1000)).ok());  // the first group is written on its 3001st row
  std::vector<std::string> later = TempBuffers(dir_.path());
  EXPECT_LE(later.size(), 2u);
  for (const std::string& f : later) EXPECT_EQ(std::find(files.begin(), files.end(), f), files.end()) << f;
  ASSERT_TRUE(w.Write(all.subspan(3100)).ok());
  ASSERT_TRUE(w.Close().ok());
  EXPECT_TRUE(TempBuffers(dir_.path()).empty());
  Checked js = RunChecker(path);
  EXPECT_EQ(js.exit_code, 0) << js.text;
  EXPECT_EQ(js.With("rows ")[0], "rows count=4500 digest=" + Digest(rows));
  EXPECT_GT(js.With("page 0 1 ").size(), 10u);
}

TEST_F(WriterTest, PageBufferDirectoryErrorsAreReportedAtFirstUse) {
  OwnedRows rows = Statements(10);
  {
    // A directory that does not exist: the file cannot be created.
    WriterOptions o = LargeZstdPagesInFiles(dir_.Join("missing"));
    Output out = OpenOutput(Path("a.parquet"));
    Writer w(&out.file, o);
    ASSERT_TRUE(w.Write(rows.View()).ok());  // no page is made before the group is written
    Status s = w.Close();
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().message().find(dir_.Join("missing") + "/tmp_buffers."), std::string::npos) << s.error().message();
    EXPECT_NE(s.error().message().find("No such file or directory"), std::string::npos);
  }
  {
    // A directory that could not be resolved: the reason given is the error.
    WriterOptions o = LargeZstdPagesInFiles("");
    o.temp_dir_error = Error("resolve the directory of the page buffers base: No such file or directory");
    Output out = OpenOutput(Path("b.parquet"));
    Writer w(&out.file, o);
    ASSERT_TRUE(w.Write(rows.View()).ok());
    Status s = w.Close();
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), o.temp_dir_error->message());
    // Without rows no page buffer is needed, and the empty file completes.
    Output empty = OpenOutput(Path("c.parquet"));
    Writer w2(&empty.file, o);
    EXPECT_TRUE(w2.Close().ok());
  }
}

TEST_F(WriterTest, RowsRefusedForWantOfAPageBufferCanBeHandedOverAgain) {
  const std::string later = dir_.Join("later");
  WriterOptions o = LargeZstdPagesInFiles(later);
  o.page_buffer_size = 1024;
  OwnedRows rows = Statements(400);
  std::span<const ParquetRow> all = rows.View();
  const std::string path = Path("retry.parquet");
  Output out = OpenOutput(path);
  Writer w(&out.file, o);
  size_t accepted = 0;
  Status s = w.Write(all, &accepted);
  ASSERT_FALSE(s.ok());
  EXPECT_GT(accepted, 0u);  // the rows before the first page was due
  EXPECT_LT(accepted, all.size());
  EXPECT_FALSE(w.broken());
  ASSERT_EQ(mkdir(later.c_str(), 0700), 0);
  size_t rest = 0;
  ASSERT_TRUE(w.Write(all.subspan(accepted), &rest).ok());
  EXPECT_EQ(accepted + rest, all.size());
  ASSERT_TRUE(w.Close().ok());
  Checked js = RunChecker(path);
  EXPECT_EQ(js.exit_code, 0) << js.text;
  EXPECT_EQ(js.With("rows ")[0], "rows count=400 digest=" + Digest(rows));
}

TEST_F(WriterTest, FailedWritesToTheFileAreSticky) {
  Result<File> full = File::Open("/dev/full", O_WRONLY);
  ASSERT_TRUE(full.ok()) << full.error().message();
  OwnedRows rows = Incompressible(300);
  std::span<const ParquetRow> all = rows.View();
  Writer w(&*full, SmallSnappyPages());
  size_t accepted = 0;
  Status s = w.Write(all, &accepted);
  ASSERT_FALSE(s.ok());
  const std::string error = s.error().message();
  EXPECT_EQ(error, "write /dev/full: No space left on device");
  EXPECT_EQ(accepted, 100u);  // the first group fails as the 101st row arrives
  EXPECT_TRUE(w.broken());
  Status again = w.Write(all.subspan(accepted), &accepted);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message(), error);
  EXPECT_EQ(accepted, 0u);
  Status closed = w.Close();
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().message(), error);
}

// Long texts are compressed from the caller's bytes once they end their page: the writer's
// own buffers grow by about one compressed copy of the longest text, not by copies of it, and
// what grew for it is given back.
TEST_F(WriterTest, LongTextsCostAboutOneCompressedCopy) {
  constexpr size_t kLong = 16 << 20;
  for (const NamedOptions& set : RepresentativeOptions(dir_.path())) {
    SCOPED_TRACE(set.name);
    OwnedRows expected;
    const std::string path = Path("long.parquet");
    Output out = OpenOutput(path);
    Writer w(&out.file, set.options);
    std::string text;  // reused for every row, so that the writer cannot keep pointing into it
    auto write = [&](int32_t id, std::string t) {
      text = std::move(t);
      expected.Add(id, text);
      const ParquetRow row{id, text};
      ASSERT_TRUE(w.Write(std::span(&row, 1)).ok());
      text.assign(text.size(), '#');
    };
    // Short texts before, between and after, so that long ones end pages that hold others.
    int32_t id = 0;
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
      write(++id, "BEGIN");
      write(++id, DenseInsert(kLong, seed));
      if (seed == 2) write(++id, DenseInsert(kLong, 9));
      write(++id, "COMMIT");
    }
    for (int i = 0; i < 2000; ++i) write(++id, "UPDATE t SET a = " + std::to_string(i));
    ASSERT_TRUE(w.Close().ok());

    const size_t page = set.options.page_buffer_size;
    const size_t slack = 2 << 20;
    // The page's values and a compressed page of that size are the usual holdings, and the
    // finished pages held in memory are bounded by their limit.
    EXPECT_LE(w.buffered_bytes_high_water(), 2 * page + set.options.page_buffer_memory_limit + kLong * 5 / 4 + slack);
    EXPECT_LE(w.buffered_bytes(), 2 * page + slack);
    Checked js = RunChecker(path);
    EXPECT_EQ(js.exit_code, 0) << js.text;
    EXPECT_EQ(js.With("rows "), std::vector<std::string>{"rows count=" + std::to_string(id) + " digest=" + Digest(expected)})
        << js.text.substr(0, 2000);
  }
}

// The descriptors of this process open on temporary page-buffer files that have no name left.
std::vector<std::string> UnlistedTempBuffers() {
  std::vector<std::string> targets;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return targets;
  while (dirent* e = readdir(d)) {
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string t(target, static_cast<size_t>(n));
    if (t.find("/tmp_buffers.") != std::string::npos && t.ends_with(" (deleted)")) targets.push_back(t);
  }
  closedir(d);
  return targets;
}

// Rows of long dense INSERTs between short statements, all in one row group of either
// memory option set: unbounded, their compressed pages pile up in memory.
OwnedRows LongInsertsInOneGroup() {
  OwnedRows rows;
  int32_t id = 0;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    rows.Add(++id, "BEGIN");
    rows.Add(++id, DenseInsert(3 << 20, seed));
    rows.Add(++id, "COMMIT");
  }
  return rows;
}

TEST_F(WriterTest, PagesPastTheMemoryLimitMoveToAnUnlistedFileAndWriteTheSameBytes) {
  OwnedRows rows = LongInsertsInOneGroup();
  std::span<const ParquetRow> all = rows.View();
  for (const NamedOptions& set : {NamedOptions{"small snappy pages", SmallSnappyPages(dir_.path())},
                                  NamedOptions{"mid-sized zstd pages", MidZstdPages(dir_.path())}}) {
    SCOPED_TRACE(set.name);
    ASSERT_GT(set.options.page_buffer_memory_limit, 0u);
    WriterOptions unbounded = set.options;
    unbounded.page_buffer_memory_limit = 0;
    const std::string bounded_path = Path("bounded.parquet"), unbounded_path = Path("unbounded.parquet");
    ASSERT_TRUE(WriteAll(unbounded_path, unbounded, all).ok());

    Output out = OpenOutput(bounded_path);
    Writer w(&out.file, set.options);
    bool spilled = false;
    for (size_t i = 0; i < all.size(); ++i) {
      ASSERT_TRUE(w.Write(all.subspan(i, 1)).ok());
      // The file that holds the pages never has a name in the directory.
      EXPECT_TRUE(TempBuffers(dir_.path()).empty());
      spilled = spilled || !UnlistedTempBuffers().empty();
    }
    EXPECT_TRUE(spilled);
    ASSERT_TRUE(w.Close().ok());
    EXPECT_TRUE(TempBuffers(dir_.path()).empty());
    EXPECT_TRUE(UnlistedTempBuffers().empty());  // closed with its row group

    EXPECT_EQ(ReadFileToString(bounded_path), ReadFileToString(unbounded_path));
    // Bounded: the limit, plus about one compressed text on its way, plus the usual pages.
    const size_t text = 3 << 20;
    const size_t usual = 2 * set.options.page_buffer_size + (1 << 20);
    EXPECT_LE(w.buffered_bytes_high_water(), set.options.page_buffer_memory_limit + text * 5 / 4 + usual);
    Checked js = RunChecker(bounded_path);
    EXPECT_EQ(js.exit_code, 0) << js.text.substr(0, 2000);
    EXPECT_EQ(js.With("rows "), std::vector<std::string>{"rows count=24 digest=" + Digest(rows)});
    EXPECT_EQ(Q("SELECT count(*), sum(length(query)) FROM read_parquet('" + bounded_path + "')"),
              (Table{{"24", std::to_string(8 * (3 << 20) + 8 * 11)}}));
  }
  {
    // Unbounded, the same rows hold several compressed texts at once: the bound above is
    // what the limit buys.
    OwnedRows again = LongInsertsInOneGroup();
    Output out = OpenOutput(Path("unbounded_again.parquet"));
    WriterOptions o = SmallSnappyPages();
    Writer w(&out.file, o);
    ASSERT_TRUE(w.Write(again.View()).ok());
    EXPECT_GT(w.buffered_bytes_high_water(), 2 * size_t{3 << 20} * 5 / 4 + 2 * o.page_buffer_size + (1 << 20));
    ASSERT_TRUE(w.Close().ok());
  }
}

TEST_F(WriterTest, APageThatCannotMoveToAFileFailsTheWriteUntilItCan) {
  OwnedRows rows = LongInsertsInOneGroup();
  std::span<const ParquetRow> all = rows.View();
  {
    // A directory removed before the spill: creating the file fails with the system's
    // error, the writer stays usable, and the rows refused may be handed over again.
    const std::string gone = dir_.Join("gone");
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    const std::string path = Path("retried.parquet");
    Output out = OpenOutput(path);
    Writer w(&out.file, SmallSnappyPages(gone));
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    size_t accepted = 0;
    Status s = w.Write(all, &accepted);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message().rfind("create " + gone + "/tmp_buffers.", 0), 0u) << s.error().message();
    EXPECT_NE(s.error().message().find("No such file or directory"), std::string::npos);
    EXPECT_GT(accepted, 0u);
    EXPECT_LT(accepted, all.size());
    EXPECT_FALSE(w.broken());
    ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
    size_t rest = 0;
    ASSERT_TRUE(w.Write(all.subspan(accepted), &rest).ok());
    EXPECT_EQ(accepted + rest, all.size());
    ASSERT_TRUE(w.Close().ok());
    EXPECT_TRUE(TempBuffers(gone).empty());
    Checked js = RunChecker(path);
    EXPECT_EQ(js.exit_code, 0) << js.text.substr(0, 2000);
    EXPECT_EQ(js.With("rows "), std::vector<std::string>{"rows count=24 digest=" + Digest(rows)});
  }
  {
    // A directory that could not be resolved matters only once a spill is needed.
    WriterOptions o = MidZstdPages("");
    o.page_buffer_memory_limit = 2 * o.page_buffer_size;
    o.temp_dir_error = Error("resolve the directory of the page buffers base: No such file or directory");
    OwnedRows small = Statements(3000);
    const std::string path = Path("short.parquet");
    ASSERT_TRUE(WriteAll(path, o, small.View()).ok());
    EXPECT_EQ(Q("SELECT count(*) FROM read_parquet('" + path + "')"), (Table{{"3000"}}));

    Output out = OpenOutput(Path("unresolved.parquet"));
    Writer w(&out.file, o);
    Status s = w.Write(all);
    if (s.ok()) s = w.Close();
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), o.temp_dir_error->message());
  }
}

TEST_F(WriterTest, ATextTooLargeForAPageIsRefused) {
  // 2 GiB of untouched address space: the text is refused before any of it is read.
  const size_t size = size_t{1} << 31;
  void* mem = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  const std::string path = Path("huge.parquet");
  Output out = OpenOutput(path);
  Writer w(&out.file, MidZstdPages());
  const ParquetRow rows[] = {{1, "BEGIN"}, {2, std::string_view(static_cast<const char*>(mem), size)}, {3, "COMMIT"}};
  size_t accepted = 0;
  Status s = w.Write(rows, &accepted);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message(), "page size limit exceeded: 2147483657>2147483647");
  EXPECT_EQ(accepted, 1u);
  EXPECT_FALSE(w.broken());
  const ParquetRow last[] = {{3, "COMMIT"}};
  ASSERT_TRUE(w.Write(last).ok());
  ASSERT_TRUE(w.Close().ok());
  munmap(mem, size);
  EXPECT_EQ(Q("SELECT string_agg(query, ',' ORDER BY id) FROM read_parquet('" + path + "')")[0][0], "BEGIN,COMMIT");
}

// 32767 full groups of 100 rows: a complete file; one row more and it cannot be.
TEST_F(WriterTest, RowGroupLimit) {
  constexpr int64_t kLimit = 32767;
  std::vector<ParquetRow> group(100, ParquetRow{0, "x"});
  auto fill = [&](Writer& w, int64_t groups) {
    for (int64_t g = 0; g < groups; ++g) {
      for (int i = 0; i < 100; ++i) group[i].Id = static_cast<int32_t>(g * 100 + i + 1);
      ASSERT_TRUE(w.Write(group).ok()) << g;
    }
  };
  {
    const std::string path = Path("full.parquet");
    Output out = OpenOutput(path);
    Writer w(&out.file, SmallSnappyPages());
    fill(w, kLimit);
    Status s = w.Close();
    ASSERT_TRUE(s.ok()) << s.error().message();
    EXPECT_FALSE(w.broken());
    EXPECT_EQ(Q("SELECT num_rows, num_row_groups FROM parquet_file_metadata('" + path + "')")[0],
              (std::vector<std::string>{"3276700", "32767"}));
    EXPECT_EQ(Q("SELECT max(id) FROM read_parquet('" + path + "')")[0][0], "3276700");
  }
  const std::string limit = "the limit of 32767 row groups has been reached";
  {
    // The row after the last possible group is taken; the close then fails.
    const std::string path = Path("over_at_close.parquet");
    Output out = OpenOutput(path);
    Writer w(&out.file, SmallSnappyPages());
    fill(w, kLimit);
    const ParquetRow extra[] = {{3276701, "x"}};
    ASSERT_TRUE(w.Write(extra).ok());
    Status s = w.Close();
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), limit);
    EXPECT_TRUE(w.broken());
    EXPECT_NE(ReadFileToString(path).substr(FileSize(path) - 4), "PAR1");
  }
  {
    // The group after the last possible one fails as its next row arrives, and stays failed.
    Output out = OpenOutput(Path("over_at_write.parquet"));
    Writer w(&out.file, SmallSnappyPages());
    fill(w, kLimit + 1);
    const ParquetRow extra[] = {{1, "a"}, {2, "b"}};
    size_t accepted = 7;
    Status s = w.Write(extra, &accepted);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message(), limit);
    EXPECT_EQ(accepted, 0u);
    EXPECT_TRUE(w.broken());
    Status again = w.Write(extra, &accepted);
    EXPECT_EQ(again.error().message(), limit);
    EXPECT_EQ(accepted, 0u);
    EXPECT_EQ(w.Close().error().message(), limit);
  }
}

}  // namespace
}  // namespace quillon::parquet
