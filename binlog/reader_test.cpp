// Tests of the binlog reader against real MariaDB binlogs and against built, damaged ones.
#include "binlog/reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "base/testing/temp_dir.h"
#include "binlog/testing/binlog_builder.h"

namespace quillon::binlog {
namespace {

using testing::BinlogBuilder;
using testing::BuiltEvent;
using quillon::testing::ReadFileToString;
using quillon::testing::TempDir;
using quillon::testing::WriteStringToFile;

// An event with its views copied, so it outlives the handler call.
struct Seen {
  // The header is kept whole, but operator== below compares only its timestamp, type and event
  // size; the server id, log position and flags are left out of equality.
  EventHeader header;
  uint64_t offset = 0;
  BodyKind kind = BodyKind::kOther;
  std::string schema, query, database, table, server_version;
  uint64_t table_id = 0;
  uint16_t rows_flags = 0;

  // Two parses are taken as the same when every copied body field and the offset match, so a
  // buffer size or input kind that shifted an event or truncated a text would show up here.
  bool operator==(const Seen& o) const {
    return header.timestamp == o.header.timestamp && header.type == o.header.type &&
           header.event_size == o.header.event_size && offset == o.offset && kind == o.kind &&
           schema == o.schema && query == o.query && database == o.database && table == o.table &&
           server_version == o.server_version && table_id == o.table_id && rows_flags == o.rows_flags;
  }
};

// A parse's final status together with every event the handler received before that status was
// reached.
struct Outcome {
  Status status;
  std::vector<Seen> events;
};

// Copies each view into owned strings at once, since an Event's views are valid only during the
// handler call; the handler always returns success, so only the reader can end the parse early.
EventHandler Collect(std::vector<Seen>* events) {
  return [events](const Event& e) -> Status {
    Seen s;
    s.header = e.header;
    s.offset = e.offset;
    s.kind = e.kind;
    s.schema = e.schema;
    s.query = e.query;
    s.database = e.database;
    s.table = e.table;
    s.server_version = e.server_version;
    s.table_id = e.table_id;
    s.rows_flags = e.rows_flags;
    events->push_back(std::move(s));
    return {};
  };
}

// A buffer_size of 0 stands for the 4 MiB default, so callers can ask for the default without
// naming it.
Outcome ParseFile(const std::string& path, size_t buffer_size = 0) {
  Outcome out;
  Reader reader(buffer_size ? buffer_size : size_t{4} << 20);
  out.status = reader.Parse(path, Collect(&out.events));
  return out;
}

// Reads through ParseBuffer with a default Reader; "mem.bin" is the name that would appear in
// messages.
Outcome ParseBytes(const std::string& data) {
  Outcome out;
  Reader reader;
  out.status = reader.ParseBuffer(data, "mem.bin", Collect(&out.events));
  return out;
}

// Gives the error message, or "(no error)" for success, so a failed expectation prints something
// readable either way.
std::string ErrorText(const Status& status) { return status.ok() ? "(no error)" : status.error().message(); }

// QUILLON_SOURCE_DIR is expected to come from the build, so the sample binlogs are found whatever
// the working directory.
std::string SamplePath(const std::string& name) {
  return std::string(QUILLON_SOURCE_DIR) + "/testdata/binlog/" + name;
}

// One event as mariadb-binlog printed it.
struct DumpEvent {
  // Read from the "# at N" line paired with this event, and later compared with the reader's event
  // offset.
  uint64_t offset = 0;
  uint64_t end = 0;
  std::string time;         // "YYMMDD HH:MM:SS" with a blank-padded hour, in UTC
  std::string description;  // the rest of the header line, from the event's label on
  std::string chunk;        // every line printed for the event, the header line included
};

// Pairs the "# at N" lines with the header lines in order; an Annotate Rows event prints its
// "# at" and the one of the following Table Map event before its own header line.
std::vector<DumpEvent> ReadDump(const std::string& path) {
  // The dump is read whole from disk and then walked line by line.
  std::istringstream in(ReadFileToString(path));
  // Captures the time, the end_log_pos and everything after the tab; the CRC32 part is optional
  // because one sample is written without checksums.
  static const std::regex header(
      R"(^#(\d{6} [ \d]\d:\d\d:\d\d) server id \d+  end_log_pos (\d+) (?:CRC32 0x[0-9a-f]+ )?\t(.*)$)");
  std::vector<uint64_t> offsets;
  std::vector<DumpEvent> events;
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    // "# at" lines only collect offsets and are kept out of every chunk; they are paired with
    // header lines by position alone, which works because each event prints exactly one of them,
    // even when an Annotate Rows event prints two before its own header.
    if (line.rfind("# at ", 0) == 0) {
      offsets.push_back(std::stoull(line.substr(5)));
      continue;
    }
    // A new header line opens a new event; it also falls through so that the header line itself
    // becomes the start of that event's chunk.
    if (std::regex_match(line, m, header)) {
      DumpEvent e;
      e.time = m[1];
      e.end = std::stoull(m[2]);
      e.description = m[3];
      events.push_back(e);
    }
    // Lines that appear before the first header line belong to no event and are dropped.
    if (!events.empty()) events.back().chunk += line + "\n";
  }
  // A count mismatch means the pairing below is off, so the test fails here instead of comparing
  // offsets that belong to the wrong events.
  EXPECT_EQ(offsets.size(), events.size()) << path;
  for (size_t i = 0; i < events.size() && i < offsets.size(); ++i) events[i].offset = offsets[i];
  return events;
}

// Formats the timestamp in UTC the way the dump prints it; %k gives the blank-padded hour that the
// regex above accepts.
std::string DumpTime(uint32_t timestamp) {
  time_t t = timestamp;
  tm parts;
  gmtime_r(&t, &parts);
  char text[32];
  strftime(text, sizeof text, "%y%m%d %k:%M:%S", &parts);
  return text;
}

// The dump's label for each type, including its trailing punctuation, so that a prefix match does
// not also accept a longer label. A type missing from the map gives "?", and that fails the prefix
// test.
std::string DumpLabel(uint8_t type) {
  static const std::map<uint8_t, std::string> labels = {
      {2, "Query\t"}, {3, "Stop"}, {4, "Rotate"}, {15, "Start: "}, {16, "Xid = "},
      {19, "Table_map: "}, {23, "Write_rows: "}, {24, "Update_rows: "}, {25, "Delete_rows: "},
      {160, "Annotate_rows:"}, {161, "Binlog checkpoint "}, {162, "GTID "}, {163, "Gtid list "},
      {165, "Query_compressed\t"}, {166, "Write_compressed_rows: "},
      {167, "Update_compressed_rows: "}, {168, "Delete_compressed_rows: "}};
  auto it = labels.find(type);
  return it == labels.end() ? "?" : it->second;
}

const char* const kSamples[] = {"row_annotated", "statement", "mixed", "row_plain", "compressed",
                                "checksum_none"};

// Every event of every sample against the dump of the server's own tool: position, size,
// timestamp, type, texts, table maps and rows events.
TEST(ReaderSamples, MatchReferenceDumps) {
  // Each sample has a binary file named NAME.000001 and, next to it, a text dump NAME.000001.txt
  // produced by the server's tool.
  for (const char* name : kSamples) {
    SCOPED_TRACE(name);
    std::string path = SamplePath(std::string(name) + ".000001");
    Outcome got = ParseFile(path);
    ASSERT_TRUE(got.status.ok()) << ErrorText(got.status);
    std::vector<DumpEvent> dump = ReadDump(path + ".txt");
    // Equal counts come first, so that a missing or extra event is reported once instead of
    // misaligning every comparison after it.
    ASSERT_EQ(got.events.size(), dump.size());
    for (size_t i = 0; i < dump.size(); ++i) {
      const Seen& e = got.events[i];
      const DumpEvent& d = dump[i];
      SCOPED_TRACE("event at " + std::to_string(e.offset));
      EXPECT_EQ(e.offset, d.offset);
      // Offset plus size must reach the dump's end_log_pos, which also checks the framing of the
      // event that follows.
      EXPECT_EQ(e.offset + e.header.event_size, d.end);
      EXPECT_EQ(e.header.log_pos, d.end);
      EXPECT_EQ(DumpTime(e.header.timestamp), d.time);
      // rfind(prefix, 0) == 0 is a starts-with test: the dump's description must begin with the
      // label for this type.
      EXPECT_EQ(d.description.rfind(DumpLabel(e.header.type), 0), 0u) << d.description;
      switch (e.header.type) {
        case kFormatDescriptionEvent:
          EXPECT_EQ(e.kind, BodyKind::kFormatDescription);
          EXPECT_EQ(e.server_version, "10.11.19-MariaDB-0+deb12u1-log");
          break;
        case kQueryEvent:
        case kQueryCompressedEvent: {
          EXPECT_EQ(e.kind, BodyKind::kQuery);
          // The dump prints the statement text last, followed by its delimiter, so the reader's
          // text must be the exact tail of the chunk; nothing may be missing or added at either
          // end.
          const std::string tail = e.query + "\n/*!*/;\n";
          EXPECT_TRUE(d.chunk.size() >= tail.size() && d.chunk.compare(d.chunk.size() - tail.size(), tail.size(), tail) == 0)
              << "text " << e.query.substr(0, 200) << "\nnot at the end of\n" << d.chunk.substr(0, 2000);
          break;
        }
        case kAnnotateRowsEvent:
          EXPECT_EQ(e.kind, BodyKind::kAnnotateRows);
          // Annotate Rows text is printed as its own "#Q> " line, so the whole text must appear
          // framed by newlines.
          EXPECT_NE(d.chunk.find("\n#Q> " + e.query + "\n"), std::string::npos) << e.query;
          break;
        case kTableMapEvent:
          EXPECT_EQ(e.kind, BodyKind::kTableMap);
          EXPECT_EQ(d.description, "Table_map: `" + e.database + "`.`" + e.table + "` mapped to number " +
                                       std::to_string(e.table_id));
          break;
        case kWriteRowsEventV1:
        case kUpdateRowsEventV1:
        case kDeleteRowsEventV1:
        case kWriteRowsCompressedEventV1:
        case kUpdateRowsCompressedEventV1:
        case kDeleteRowsCompressedEventV1:
          EXPECT_EQ(e.kind, BodyKind::kRows);
          // A space is appended so that "table id 1" cannot match "table id 12"; the id must be
          // followed by a space or by the end of the description.
          EXPECT_NE((d.description + " ").find("table id " + std::to_string(e.table_id) + " "), std::string::npos);
          // The dump prints STMT_END_F exactly when bit 0 of the flags (kRowsStatementEnd) is set.
          EXPECT_EQ(d.description.find("STMT_END_F") != std::string::npos, (e.rows_flags & 1) != 0);
          break;
        // Every type the reader does not decode, such as Xid or GTID, must be passed on as kOther.
        default:
          EXPECT_EQ(e.kind, BodyKind::kOther);
      }
    }
  }
}

// Returns the first Query or Annotate Rows event whose text starts with `prefix`, or null; with
// two matches, the one earlier in the file is returned.
const Seen* FindQuery(const std::vector<Seen>& events, std::string_view prefix) {
  for (const Seen& e : events) {
    if ((e.kind == BodyKind::kQuery || e.kind == BodyKind::kAnnotateRows) && e.query.rfind(prefix, 0) == 0) return &e;
  }
  return nullptr;
}

TEST(ReaderSamples, RowAnnotatedNamesAndRepeatedTableMaps) {
  Outcome got = ParseFile(SamplePath("row_annotated.000001"));
  ASSERT_TRUE(got.status.ok()) << ErrorText(got.status);
  std::vector<std::string> maps;
  for (const Seen& e : got.events) {
    if (e.kind == BodyKind::kTableMap) maps.push_back(e.database + "." + e.table + "#" + std::to_string(e.table_id));
  }
  // The Table Map names must be handed on as the raw bytes the server wrote, including non-ASCII
  // characters.
  EXPECT_NE(std::find(maps.begin(), maps.end(), "données_ü.Straße#23"), maps.end());
  // The self-join UPDATE maps `items` twice in a row under one id.
  auto twice = std::adjacent_find(maps.begin(), maps.end());
  ASSERT_NE(twice, maps.end());
  EXPECT_EQ(*twice, "shop.items#18");
  const Seen* annotated = FindQuery(got.events, "/* a leading comment */ INSERT INTO `données_ü`");
  ASSERT_NE(annotated, nullptr);
  EXPECT_EQ(annotated->header.timestamp, 1700000400u);
  const Seen* in_utf8_schema = FindQuery(got.events, "UPDATE `Straße`");
  ASSERT_NE(in_utf8_schema, nullptr);
  // This statement is found as an Annotate Rows event and not as a Query, since the sample logs it
  // in row format.
  EXPECT_EQ(in_utf8_schema->kind, BodyKind::kAnnotateRows);
}

TEST(ReaderSamples, StatementDefaultDatabasesAndLongText) {
  Outcome got = ParseFile(SamplePath("statement.000001"));
  ASSERT_TRUE(got.status.ok()) << ErrorText(got.status);
  struct Case {
    const char* prefix;
    const char* schema;
  } cases[] = {
      {"CREATE DATABASE stmt_db", "stmt_db"},
      {"INSERT INTO stmt_db.t1 VALUES (1, 'a')", ""},
      {"INSERT INTO t1 VALUES (2, 'b')", "stmt_db"},
      {"INSERT INTO t1 (id, v) VALUES (3, 'ünïcødé 表格 ''quoted'' \"double\"')", "stmt_db"},
      {"CREATE TABLE `we``ird`", "stmt_db"},
  };
  // Each prefix must find an event, and that event's default database must match; an empty string
  // means the statement ran without a default database.
  for (const Case& c : cases) {
    const Seen* e = FindQuery(got.events, c.prefix);
    ASSERT_NE(e, nullptr) << c.prefix;
    EXPECT_EQ(e->schema, c.schema) << c.prefix;
  }
  const Seen* big = FindQuery(got.events, "INSERT INTO big VALUES (1, 'line 00001");
  ASSERT_NE(big, nullptr);
  // A text over 64 KiB must arrive whole, not cut at a 16-bit length limit.
  EXPECT_GT(big->query.size(), 65536u);
  EXPECT_TRUE(big->query.ends_with("\nline 02400 of a long text ....\n')"));
}

TEST(ReaderSamples, CompressedEventsAreDecodedInPlaceOfTheirTypes) {
  Outcome got = ParseFile(SamplePath("compressed.000001"));
  ASSERT_TRUE(got.status.ok()) << ErrorText(got.status);
  int compressed_queries = 0, compressed_rows = 0;
  for (const Seen& e : got.events) {
    if (e.header.type == kQueryCompressedEvent) {
      ++compressed_queries;
      EXPECT_EQ(e.kind, BodyKind::kQuery);
    }
    // Only types 166 to 168 are counted here; the version 2 compressed rows types are not.
    if (e.header.type >= kWriteRowsCompressedEventV1 && e.header.type <= kDeleteRowsCompressedEventV1) {
      ++compressed_rows;
      EXPECT_EQ(e.kind, BodyKind::kRows);
    }
  }
  // These counts match what the sample holds, so an event that went unrecognised as compressed
  // would change them.
  EXPECT_EQ(compressed_queries, 4);
  EXPECT_EQ(compressed_rows, 3);
  const Seen* big = FindQuery(got.events, "INSERT INTO t VALUES (9, 'line 00001");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->header.type, kQueryCompressedEvent);
  // A compressed Query event's text must come out decompressed and whole even when it is larger
  // than 64 KiB.
  EXPECT_GT(big->query.size(), 65536u);
  EXPECT_EQ(big->schema, "comp_db");
}

TEST(ReaderSamples, EncryptedBinlogStopsAtStartEncryption) {
  Outcome got = ParseFile(SamplePath("encrypted.000001"));
  ASSERT_FALSE(got.status.ok());
  // The error names the type and offset of the Start Encryption event, and parsing stops right
  // there.
  EXPECT_EQ(ErrorText(got.status),
            "Start Encryption event (type 164) at offset 256: the binlog is encrypted; the events after "
            "this one cannot be read without the encryption key");
  // Only the Format Description event before it reaches the handler; the Start Encryption event
  // itself is never handed on.
  ASSERT_EQ(got.events.size(), 1u);
  EXPECT_EQ(got.events[0].kind, BodyKind::kFormatDescription);
}

// Small buffers make events span refills and outgrow the buffer; memory input has none.
TEST(ReaderSamples, BufferSizeAndInputKindDoNotChangeTheEvents) {
  for (const char* name : kSamples) {
    SCOPED_TRACE(name);
    std::string path = SamplePath(std::string(name) + ".000001");
    Outcome reference = ParseFile(path);
    ASSERT_TRUE(reference.status.ok());
    // 19 is the smallest buffer the reader accepts (one header), so at that size every event
    // outgrows the buffer and most refills move data.
    for (size_t buffer_size : {19, 64, 1000, 8192}) {
      Outcome small = ParseFile(path, buffer_size);
      ASSERT_TRUE(small.status.ok()) << buffer_size << ": " << ErrorText(small.status);
      // Event by event equality through Seen::operator==, so a size that changed any offset or
      // text fails here.
      EXPECT_TRUE(small.events == reference.events) << buffer_size;
    }
    // ParseBuffer has no refills at all, giving a third path that must produce the same events.
    Outcome memory = ParseBytes(ReadFileToString(path));
    ASSERT_TRUE(memory.status.ok());
    EXPECT_TRUE(memory.events == reference.events);
  }
}

TEST(ReaderSamples, ReaderIsReusableAcrossFiles) {
  // A 4096-byte buffer is grown by larger events during the first parse and kept afterwards; the
  // second parse must not be affected by that or by the first file's Format Description and table
  // maps.
  Reader reader(4096);
  std::vector<Seen> first, second;
  ASSERT_TRUE(reader.Parse(SamplePath("checksum_none.000001"), Collect(&first)).ok());
  ASSERT_TRUE(reader.Parse(SamplePath("row_annotated.000001"), Collect(&second)).ok());
  // Compared against a fresh reader's result, so any state carried over from the first file would
  // show here.
  EXPECT_TRUE(second == ParseFile(SamplePath("row_annotated.000001")).events);
}

// --- Framing and file errors --------------------------------------------------------------

TEST(ReaderFraming, FileErrorsNameOperationPathAndReason) {
  TempDir dir;
  std::string missing = dir.Join("missing.000001");
  // Messages take the form "operation path: reason". A directory opens without error and only
  // fails on the first read.
  EXPECT_EQ(ErrorText(ParseFile(missing).status), "open " + missing + ": No such file or directory");
  EXPECT_EQ(ErrorText(ParseFile(dir.path()).status), "read " + dir.path() + ": Is a directory");
  // CheckStart must fail with exactly the message Parse gives, so a caller can check a file before
  // changing anything.
  for (const std::string& path : {missing, dir.path()}) {
    EXPECT_EQ(ErrorText(CheckStart(path)), ErrorText(ParseFile(path).status)) << path;
  }
}

TEST(ReaderFraming, HeadOfFile) {
  TempDir dir;
  std::string path = dir.Join("b.000001");
  WriteStringToFile(path, "");
  // An empty file has no magic at all and is reported as "EOF", not as "not a binlog".
  EXPECT_EQ(ErrorText(ParseFile(path).status), "EOF");
  const std::string invalid = path + " is not a valid binlog file, head 4 bytes must fe'bin' ";
  // Heads that are too short, have the wrong case, are in the wrong order, or are wrong by one
  // byte with more data after them all give the same message.
  for (std::string head : {std::string("\xfe"), std::string("\xfe" "b"), std::string("\xfe" "bi"),
                           std::string("\xfe" "BIN"), std::string("bin\xfe"), std::string("\xfe" "bim") + "xxxxxxxxxxxxxxxxxxxxxxxxx"}) {
    WriteStringToFile(path, head);
    EXPECT_EQ(ErrorText(ParseFile(path).status), invalid) << head;
    EXPECT_EQ(ErrorText(CheckStart(path)), invalid) << head;
  }
  WriteStringToFile(path, "");
  EXPECT_EQ(ErrorText(CheckStart(path)), "EOF");
  WriteStringToFile(path, "\xfe" "bin");
  EXPECT_TRUE(CheckStart(path).ok());
  // A file holding only the magic is a valid binlog that simply has no events.
  Outcome only_magic = ParseFile(path);
  EXPECT_TRUE(only_magic.status.ok());
  EXPECT_TRUE(only_magic.events.empty());
}

// Six events: the Table Map for id 7 comes before the rows event, whose flags value 1 ends the
// statement, followed by an Xid.
BinlogBuilder SmallBinlog() {
  BinlogBuilder b;
  b.FormatDescription({.timestamp = 100});
  b.Query("db1", "CREATE TABLE t1 (id INT)", {.timestamp = 101});
  b.AnnotateRows("INSERT INTO t1 VALUES (42)", {.timestamp = 102});
  b.TableMap(7, "db1", "t1", {.timestamp = 102});
  b.Rows(kWriteRowsEventV1, 7, 1, {.timestamp = 102});
  b.Xid(9, {.timestamp = 102});
  return b;
}

TEST(ReaderFraming, TrailingPartialHeaderIsIgnored) {
  const std::string whole = SmallBinlog().data();
  Outcome reference = ParseBytes(whole);
  ASSERT_TRUE(reference.status.ok()) << ErrorText(reference.status);
  ASSERT_EQ(reference.events.size(), 6u);
  TempDir dir;
  // extra runs from 1 to 18, always less than a 19-byte header, so the file ends inside the header
  // of an event that would follow.
  for (size_t extra = 1; extra < 19; ++extra) {
    std::string path = dir.Join("b.000001");
    // Skips the 4-byte magic of a second copy and appends the first `extra` bytes of its first
    // event's header.
    WriteStringToFile(path, whole + SmallBinlog().data().substr(4, extra));
    Outcome got = ParseFile(path);
    EXPECT_TRUE(got.status.ok()) << extra << ": " << ErrorText(got.status);
    EXPECT_TRUE(got.events == reference.events) << extra;
  }
}

TEST(ReaderFraming, BodyCutShort) {
  BinlogBuilder b = SmallBinlog();
  auto last = b.Query("db1", "UPDATE t1 SET id = 2");
  // Cuts the file right after the header with 0 or 1 body bytes, or one byte before the event's
  // end (size - 19 - 1 = size - 20).
  for (size_t body_bytes : {size_t{0}, size_t{1}, size_t{last.size - 20}}) {
    std::string data = b.data().substr(0, last.offset + 19 + body_bytes);
    Outcome got = ParseBytes(data);
    // The "got" count excludes the 19-byte header, so it equals the number of body bytes kept.
    EXPECT_EQ(ErrorText(got.status), "get event err EOF, need " + std::to_string(last.size) + " but got " +
                                         std::to_string(body_bytes));
    EXPECT_EQ(got.events.size(), 6u) << "the complete events before the cut are handed over";
  }
}

// A corrupt size far beyond the end of the file is reported as a cut body, and the rest of the
// file is not read into memory to find that out.
TEST(ReaderFraming, EventSizeBeyondTheFile) {
  // Tried both with the file ending straight after the bad header and with 1 MiB of padding after
  // it; in both cases the stated size goes past the end of the file.
  for (size_t padding : {size_t{0}, size_t{1} << 20}) {
    SCOPED_TRACE(padding);
    BinlogBuilder b;
    b.FormatDescription();
    // 0xfffffff0 is the 4294967280 that appears in the expected message.
    b.Xid(1, {.event_size = 0xfffffff0u});
    b.mutable_data() += std::string(padding, 'x');
    TempDir dir;
    std::string path = dir.Join("b.000001");
    WriteStringToFile(path, b.data());
    Reader reader;
    Status status = reader.Parse(path, [](const Event&) -> Status { return {}; });
    // What follows the header is the rest of the Xid event's bytes (12) plus the padding.
    EXPECT_EQ(ErrorText(status), "get event err EOF, need 4294967280 but got " + std::to_string(12 + padding));
    // The read buffer never grows beyond the size Parse picks for a regular file, which is the
    // file size plus one or 64 KiB, whichever is larger. The 4 GiB the event claims is never
    // allocated.
    EXPECT_LE(reader.buffer_use().read_buffer_peak, std::max<size_t>(b.data().size() + 1, 64 << 10));
  }
}

// Writes `data` into a FIFO at `path` from a thread while the reader reads it, so that the
// reader does not know the size of its input.
class FifoWriter {
 public:
  // mkfifo creates the pipe; opening it for writing blocks until the reader opens it, so the
  // thread has to run alongside Parse.
  FifoWriter(const std::string& path, std::string data) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // The data is moved into the thread so that it outlives the constructor's caller.
    writer_ = std::thread([path, data = std::move(data)] {
      std::ofstream out(path, std::ios::binary);
      out.write(data.data(), static_cast<std::streamsize>(data.size()));
    });
  }
  // Joined here, after the reader has drained the pipe; if the reader never opened the FIFO, this
  // join would wait forever.
  ~FifoWriter() { writer_.join(); }

 private:
  std::thread writer_;
};

// An event larger than the read buffer grows it for that event only, and a compressed text
// larger than that grows the decompression buffer for its event only; a file's events are read
// into the buffer once, only the start of the large event moving. Through a FIFO, whose size
// is not known, the buffer grows step by step and gives the same events.
TEST(ReaderFraming, LargeEventsAreReadOnceAndTheirBuffersGivenBack) {
  // The 16 MiB text is four times the 4 MiB buffer, so both the raw event and the decompressed
  // text outgrow their buffers.
  const size_t kLarge = size_t{16} << 20, kBuffer = size_t{4} << 20;
  std::string text = "INSERT INTO t VALUES ";
  while (text.size() < kLarge) text += "(123,'v123',861),";
  BinlogBuilder b;
  b.FormatDescription();
  // A 3 MiB event fills most of the first buffer, so the large event starts near its end and spans
  // a refill.
  b.Query("d", std::string(3 << 20, 'a'));  // leaves the large event spanning a refill
  b.Query("d", text);
  b.CompressedQuery("d", text);
  b.Xid(1);
  TempDir dir;
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "fifo" : "file");
    std::string path = dir.Join(fifo ? "fifo" : "large.000001");
    // optional, so that the writer thread is joined when each iteration ends, after Parse has
    // returned.
    std::optional<FifoWriter> writer;
    if (fifo) {
      writer.emplace(path, b.data());
    } else {
      WriteStringToFile(path, b.data());
    }
    Reader reader(kBuffer);
    std::vector<Reader::BufferUse> seen;
    std::vector<std::string> texts;
    // Records buffer sizes inside each handler call, which is while the event's bytes are still
    // held.
    Status status = reader.Parse(path, [&](const Event& e) -> Status {
      seen.push_back(reader.buffer_use());
      if (e.kind == BodyKind::kQuery) texts.emplace_back(e.query);
      return {};
    });
    ASSERT_TRUE(status.ok()) << ErrorText(status);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts[1] == text && texts[2] == text);
    // Five events, in this order: Format Description, the 3 MiB Query, the large Query, the
    // compressed Query and the Xid.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_GE(seen[2].read_buffer, text.size()) << "the large event lies whole in the buffer";
    // The scratch buffer is grown to exactly the decompressed length, one allocation for the text.
    EXPECT_EQ(seen[3].scratch, text.size());
    // By the Xid event, both the read buffer and the scratch buffer have gone back to their normal
    // sizes after the large events.
    EXPECT_EQ(seen[4].read_buffer, kBuffer) << "given back after the large events";
    EXPECT_EQ(seen[4].scratch, 0u);
    Reader::BufferUse after = reader.buffer_use();
    EXPECT_EQ(after.read_buffer, kBuffer);
    // The read buffer peaked at little more than the single largest event, not at a multiple of
    // it.
    EXPECT_LT(after.read_buffer_peak, text.size() + 4096);
    if (!fifo) {
      // Only for a regular file: moving the start of the large event across a refill copies at
      // most one buffer's worth. A FIFO, whose size is unknown, grows step by step and may move
      // more.
      EXPECT_LE(after.bytes_moved, kBuffer);
    }
  }
}

// The size of a file that grows while it is read is asked again when an event needs it.
TEST(ReaderFraming, FileThatGrowsWhileRead) {
  BinlogBuilder b;
  b.FormatDescription();
  b.Query("d", std::string(100 << 10, 'a'));
  b.Query("d", std::string(200 << 10, 'b'));
  b.Xid(1);
  const std::string whole = b.data();
  // 150 KiB holds the Format Description and the 100 KiB Query in full but only part of the 200
  // KiB one.
  const size_t first_part = 150 << 10;  // the second Query event is cut
  TempDir dir;
  std::string path = dir.Join("growing.000001");
  WriteStringToFile(path, whole.substr(0, first_part));
  // standard_size = min(64 KiB, max(150 KiB + 1, 64 KiB)) = 64 KiB, so reading reaches the cut
  // point only after several refills.
  Reader reader(64 << 10);
  std::vector<Seen> events;
  EventHandler collect = Collect(&events);
  Status status = reader.Parse(path, [&](const Event& e) -> Status {
    // The rest of the file is appended during the first handler call, before the reader has
    // reached the cut.
    if (e.header.type == kFormatDescriptionEvent) {
      std::ofstream out(path, std::ios::binary | std::ios::app);
      out << whole.substr(first_part);
    }
    return collect(e);
  });
  ASSERT_TRUE(status.ok()) << ErrorText(status);
  // All four events arrive, which shows that the size checked when the cut event needed it was the
  // grown size and not the size seen at open.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[2].query, std::string(200 << 10, 'b'));
}

TEST(ReaderFraming, EventSizeBelowHeaderSize) {
  // Each of 0, 1 and 18 is below the 19-byte header size that Run requires.
  for (uint32_t size : {0u, 1u, 18u}) {
    BinlogBuilder b;
    b.FormatDescription();
    b.Raw(kXidEvent, std::string(8, '\0'), {.event_size = size});
    Outcome got = ParseBytes(b.data());
    EXPECT_EQ(ErrorText(got.status), "invalid event size " + std::to_string(size) + ", must >= 19");
    // The Format Description event before the bad size has already been handed on.
    EXPECT_EQ(got.events.size(), 1u);
  }
}

TEST(ReaderFraming, FormatDescriptionHeaderLength) {
  // 0, 13, 20 and 255 all miss 19 by some amount, on either side.
  for (uint8_t length : {0, 13, 20, 255}) {
    BinlogBuilder b({.header_length = length});
    b.FormatDescription();
    EXPECT_EQ(ErrorText(ParseBytes(b.data()).status),
              "invalid event header length " + std::to_string(length) + ", must 19");
  }
}

TEST(ReaderFraming, HandlerErrorStopsTheParse) {
  Reader reader;
  int calls = 0;
  Status status = reader.ParseBuffer(SmallBinlog().data(), "x", [&](const Event& e) -> Status {
    ++calls;
    // The Query event is the second one, so the handler runs twice and the parse stops there,
    // returning the handler's own error unchanged.
    if (e.header.type == kQueryEvent) return Error("handler says stop");
    return {};
  });
  EXPECT_EQ(ErrorText(status), "handler says stop");
  EXPECT_EQ(calls, 2);
}

// --- Decoding -----------------------------------------------------------------------------

TEST(ReaderDecode, BuiltEventsWithAndWithoutChecksums) {
  // The same events must decode the same whether or not every event carries a 4-byte CRC32
  // trailer.
  for (bool checksum : {true, false}) {
    SCOPED_TRACE(checksum);
    BinlogBuilder b({.checksum = checksum});
    b.FormatDescription({.timestamp = 5});
    // An empty default database and a nonzero header flags value must pass through unchanged.
    auto query = b.Query("", "DROP TABLE `x` /* generated by server */", {.timestamp = 6, .flags = 4});
    b.AnnotateRows("", {.timestamp = 7});
    // A table id that needs all 6 bytes, so that a 4-byte read would be detected.
    b.TableMap(0xABCDEF123456, "", "t", {.timestamp = 7});
    // Flags 0 keeps the table map alive for the compressed Delete Rows event that follows, whose
    // flags value 1 ends the statement.
    b.Rows(kUpdateRowsEventV2, 0xABCDEF123456, 0, {.timestamp = 7});
    b.Rows(kDeleteRowsCompressedEvent, 0xABCDEF123456, 1, {.timestamp = 7});
    // 70000 bytes is above 64 KiB, so the decompressed length needs more than two length bytes.
    b.CompressedQuery("db", std::string(70000, 'q'), {.timestamp = 8});
    Outcome got = ParseBytes(b.data());
    ASSERT_TRUE(got.status.ok()) << ErrorText(got.status);
    ASSERT_EQ(got.events.size(), 7u);
    EXPECT_EQ(got.events[0].server_version, "10.11.19-MariaDB-log");
    EXPECT_EQ(got.events[1].query, "DROP TABLE `x` /* generated by server */");
    EXPECT_EQ(got.events[1].schema, "");
    EXPECT_EQ(got.events[1].offset, query.offset);
    EXPECT_EQ(got.events[1].header.event_size, query.size);
    EXPECT_EQ(got.events[1].header.flags, 4);
    EXPECT_EQ(got.events[1].header.timestamp, 6u);
    EXPECT_EQ(got.events[2].kind, BodyKind::kAnnotateRows);
    EXPECT_EQ(got.events[2].query, "");
    EXPECT_EQ(got.events[3].table_id, 0xABCDEF123456u);
    EXPECT_EQ(got.events[3].database, "");
    EXPECT_EQ(got.events[3].table, "t");
    EXPECT_EQ(got.events[4].kind, BodyKind::kRows);
    EXPECT_EQ(got.events[5].rows_flags, 1);
    EXPECT_EQ(got.events[6].header.type, kQueryCompressedEvent);
    EXPECT_EQ(got.events[6].kind, BodyKind::kQuery);
    EXPECT_EQ(got.events[6].query, std::string(70000, 'q'));
  }
}

TEST(ReaderDecode, ShortTableIds) {
  // With short table ids, the rows post-header is 6 bytes and the reader reads 4-byte table ids.
  BinlogBuilder b({.short_table_ids = true});
  b.FormatDescription();
  b.TableMap(0x01020304, "d", "t");
  b.Rows(kWriteRowsEventV1, 0x01020304, 1);
  Outcome got = ParseBytes(b.data());
  ASSERT_TRUE(got.status.ok()) << ErrorText(got.status);
  ASSERT_EQ(got.events.size(), 3u);
  EXPECT_EQ(got.events[1].table_id, 0x01020304u);
  EXPECT_EQ(got.events[1].database, "d");
  EXPECT_EQ(got.events[2].table_id, 0x01020304u);
}

// Whether the server version promises a checksum algorithm byte decides where the post-header
// table ends and whether later events lose 4 bytes.
TEST(ReaderDecode, ChecksumAwarenessFollowsTheServerVersion) {
  struct Case {
    const char* version;
    bool aware;
  } cases[] = {
      {"10.11.19-MariaDB-0+deb12u1-log", true}, {"5.3.0-MariaDB", true}, {"5.2.14-MariaDB", false},
      {"5.6.1-log", true}, {"5.6.0-log", false}, {"8.0.36", true}, {"5.5.5-10.1.2-MariaDB", true},
      {"5-MariaDB", false}, {"300.1.1-MariaDB", false}, {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // Checksums are written only when the version is checksum-aware, since only such a Format
    // Description ends with the algorithm byte and CRC32.
    BinlogBuilder b({.checksum = c.aware, .server_version = c.version, .checksum_aware_server = c.aware});
    b.FormatDescription();
    b.Query("db", "SELECT 1");
    Outcome got = ParseBytes(b.data());
    ASSERT_TRUE(got.status.ok()) << ErrorText(got.status);
    ASSERT_EQ(got.events.size(), 2u);
    // If awareness were misjudged, the post-header table would take in or lose the trailer bytes,
    // and the query would gain or lose 4 bytes; an intact text shows the judgement was right.
    EXPECT_EQ(got.events[1].query, "SELECT 1");
  }
}

TEST(ReaderDecode, TableMapsAreForgottenAtStatementEnd) {
  BinlogBuilder b;
  b.FormatDescription();
  b.TableMap(7, "d", "t");
  b.TableMap(8, "d", "u");
  b.Rows(kWriteRowsEventV1, 7, 0);
  b.Rows(kUpdateRowsEventV2, 8, 0);
  // This rows event has flags value 1, which ends the statement, so after it the reader forgets
  // both ids, 7 and 8.
  b.Rows(kDeleteRowsCompressedEventV1, 7, 1);
  auto unmapped = b.Rows(kWriteRowsEventV1, 8, 1);
  Outcome got = ParseBytes(b.data());
  EXPECT_EQ(ErrorText(got.status), "Write Rows v1 event (type 23) at offset " + std::to_string(unmapped.offset) +
                                       ": table id 8 names no Table Map event since the last statement end");
  // Six events are handed on: the Format Description, two Table Maps and three rows events. The
  // failing rows event is not one of them.
  EXPECT_EQ(got.events.size(), 6u);
}

TEST(ReaderDecode, RowsEventOfEveryVersionNeedsAMappedTable) {
  // All twelve rows types, plain and compressed, of both versions.
  for (uint8_t type : {23, 24, 25, 30, 31, 32, 166, 167, 168, 169, 170, 171}) {
    BinlogBuilder b;
    b.FormatDescription();
    b.TableMap(1, "d", "t");
    // Table id 2 was never mapped; only id 1 was.
    b.Rows(type, 2, 1);
    Outcome got = ParseBytes(b.data());
    EXPECT_NE(ErrorText(got.status).find("(type " + std::to_string(type) + ") at offset"), std::string::npos)
        << ErrorText(got.status);
    EXPECT_NE(ErrorText(got.status).find("table id 2 names no Table Map event"), std::string::npos);
  }
}

// Bodies that cannot be decoded: each stops the parse with the event's type and offset.
TEST(ReaderDecode, UndecodableBodies) {
  struct Case {
    const char* what;
    std::function<uint64_t(BinlogBuilder&)> build;  // returns the offset of the bad event
    const char* message;  // the part after "at offset N: "
  };
  // XORing a middle byte corrupts the zlib stream while leaving the header byte and the length
  // intact.
  auto corrupt_stream = [](std::string block) {
    block[block.size() / 2] ^= 0x55;
    return block;
  };
  auto query_prefix = [](std::string_view db) {
    // A 13-byte Query post-header whose database length sits at byte 8, after thread id 4 and
    // execution time 4; the status variables length stays 0. It is followed by the database and
    // its zero byte.
    std::string p(13, '\0');
    p[8] = static_cast<char>(db.size());
    return p + std::string(db) + '\0';
  };
  std::vector<Case> cases = {
      {"event before any Format Description",
       [](BinlogBuilder& b) { return b.Query("d", "SELECT 1").offset; }, "comes before any Format Description event"},
      {"query shorter than its fixed part",
       [](BinlogBuilder& b) { b.FormatDescription(); return b.Raw(kQueryEvent, "12345").offset; },
       "body is shorter than its fixed part"},
      {"query database past the end",
       [](BinlogBuilder& b) {
         b.FormatDescription();
         std::string body(13, '\0');
         // Database length 10, but only "abc" follows it.
         body[8] = 10;
         return b.Raw(kQueryEvent, body + "abc").offset;
       },
       "status variables and default database run past the end of the body"},
      {"query status variables past the end",
       [](BinlogBuilder& b) {
         b.FormatDescription();
         std::string body(13, '\0');
         // Byte 11 is the low byte of the status variables length, coming after the 2-byte error
         // code at 9 and 10; 200 is more than the body holds.
         body[11] = static_cast<char>(200);
         return b.Raw(kQueryEvent, body + "abc").offset;
       },
       "status variables and default database run past the end of the body"},
      {"table map cut inside the names",
       [](BinlogBuilder& b) {
         b.FormatDescription();
         // 8 zero bytes for table id and flags, then a name length of 5 followed by only two
         // bytes.
         return b.Raw(kTableMapEvent, std::string(8, '\0') + "\x05" "ab").offset;
       },
       "database or table name runs past the end of the body"},
      {"table map without column types",
       [](BinlogBuilder& b) {
         b.FormatDescription();
         // Both names are complete, but the column count of 5 is followed by no type bytes.
         return b.Raw(kTableMapEvent, std::string(8, '\0') + std::string("\x01" "d\0\x01" "t\0\x05", 7)).offset;
       },
       "column types run past the end of the body"},
      {"rows event without bitmap",
       [](BinlogBuilder& b) {
         b.FormatDescription();
         b.TableMap(0, "d", "t");
         // The column count of 9 calls for (9 + 7) / 8 = 2 bitmap bytes, and none follow it.
         return b.Raw(kWriteRowsEventV1, std::string(8, '\0') + "\x09").offset;
       },
       "column bitmaps run past the end of the body"},
      {"corrupt compressed query",
       [&](BinlogBuilder& b) {
         b.FormatDescription();
         return b.Raw(kQueryCompressedEvent, query_prefix("d") + corrupt_stream(BinlogBuilder::CompressBlock(std::string(500, 'a') + "tail")))
             .offset;
       },
       "compressed data cannot be decompressed: "},
      {"compressed query with a wrong length",
       [&](BinlogBuilder& b) {
         b.FormatDescription();
         std::string block = BinlogBuilder::CompressBlock("SELECT 1");
         // Overwrites the first length byte after the header byte, so the stated length is larger
         // than the 8 bytes that "SELECT 1" inflates to.
         block[1] = 9;
         return b.Raw(kQueryCompressedEvent, query_prefix("") + block).offset;
       },
       "compressed data is shorter than its stated length"},
      {"compressed query with an unknown algorithm",
       [&](BinlogBuilder& b) {
         b.FormatDescription();
         std::string block = BinlogBuilder::CompressBlock("SELECT 1");
         // 0x91 has bit 7 set but algorithm bits 6 to 4 equal to 1, which is not zlib.
         block[0] = static_cast<char>(0x91);
         return b.Raw(kQueryCompressedEvent, query_prefix("") + block).offset;
       },
       "unknown compression header byte 0x91"},
      {"compressed query claiming a huge length",
       [&](BinlogBuilder& b) {
         b.FormatDescription();
         // Header byte 0x84 announces four length bytes, and the length they give is above the 1
         // GiB limit, with only two stream bytes behind it.
         return b.Raw(kQueryCompressedEvent, query_prefix("") + "\x84\x7f\xff\xff\xff" "xx").offset;
       },
       "compressed data claims an impossible original length"},
      {"compressed query without its block",
       [&](BinlogBuilder& b) {
         b.FormatDescription();
         // A compressed Query event whose database prefix is followed by no block at all.
         return b.Raw(kQueryCompressedEvent, query_prefix("")).offset;
       },
       "compressed data is missing"},
      {"corrupt compressed rows",
       [&](BinlogBuilder& b) {
         b.FormatDescription();
         b.TableMap(3, "d", "t");
         std::string body("\x03\0\0\0\0\0\x01\0\x01\x01", 10);
         return b.Raw(kWriteRowsCompressedEventV1, body + corrupt_stream(BinlogBuilder::CompressBlock(std::string(300, 'r')))).offset;
       },
       "compressed data cannot be decompressed: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinlogBuilder b;
    // Each build returns the offset of its bad event; the Xid appended after it must never be
    // reached.
    uint64_t offset = c.build(b);
    b.Xid(1);
    Outcome got = ParseBytes(b.data());
    ASSERT_FALSE(got.status.ok());
    const std::string text = ErrorText(got.status);
    const std::string expected = "at offset " + std::to_string(offset) + ": " + c.message;
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    // The type code is byte 4 of the header, right after the 4-byte timestamp, and the message
    // must begin with that type's name and code.
    uint8_t type = static_cast<uint8_t>(b.data()[offset + 4]);
    EXPECT_EQ(text.rfind(std::string(EventTypeName(type)) + " event (type " + std::to_string(type) + ")", 0), 0u) << text;
  }
}

// A Format Description event that gives no post-header length for a type the reader decodes
// (a statement would be lost without a word) ends the parse at the first event of that type.
TEST(ReaderDecode, FormatDescriptionTooShortForADecodedType) {
  // For each type, type - 1 post-header entries leave out exactly that type's own length.
  for (uint8_t type : {2, 19, 23, 25, 30, 160, 165, 166, 171}) {
    SCOPED_TRACE(static_cast<int>(type));
    auto build = [type](size_t post_header_types, BuiltEvent* last) {
      BinlogBuilder b({.post_header_types = post_header_types});
      b.FormatDescription();
      b.Xid(1);
      // Types above 19 need a mapped table first; their table of at least 22 entries still
      // includes the Table Map's length.
      if (type > kTableMapEvent) b.TableMap(1, "d", "t");
      switch (type) {
        case kQueryEvent: *last = b.Query("d", "INSERT INTO t VALUES (1)"); break;
        case kQueryCompressedEvent: *last = b.CompressedQuery("d", "INSERT INTO t VALUES (1)"); break;
        case kTableMapEvent: *last = b.TableMap(1, "d", "t"); break;
        case kAnnotateRowsEvent: *last = b.AnnotateRows("INSERT INTO t VALUES (1)"); break;
        default: *last = b.Rows(type, 1, 1);
      }
      return b.data();
    };
    BuiltEvent last;
    Outcome known = ParseBytes(build(type, &last));
    ASSERT_TRUE(known.status.ok()) << ErrorText(known.status);
    // Xid and every other type that is passed on undecoded go through; the parse fails only at the
    // decoded type whose length is missing.
    Outcome unknown = ParseBytes(build(type - 1, &last));
    EXPECT_EQ(ErrorText(unknown.status),
              std::string(EventTypeName(type)) + " event (type " + std::to_string(type) + ") at offset " +
                  std::to_string(last.offset) + ": the Format Description event gives no post-header length for this type");
    // Every event before the last is handed on.
    EXPECT_EQ(unknown.events.size(), known.events.size() - 1);
  }
}

// The same on a real binlog whose Format Description event was cut down to one entry: the
// start-up events pass, the first Query event stops the parse.
TEST(ReaderSamples, FormatDescriptionCutDownStopsAtTheFirstQuery) {
  std::string data = ReadFileToString(SamplePath("statement.000001"));
  // The FDE starts after the 4-byte magic. Its length table starts after the header and 2 + 50 + 4
  // + 1 = 57 bytes, and this sample's table has 171 entries.
  const size_t fde = 4, table = fde + 19 + 57, entries = 171;
  ASSERT_EQ(static_cast<uint8_t>(data[fde + 4]), kFormatDescriptionEvent);
  // Keeps only the entry for type 1, so the Query type 2 has no post-header length.
  data.erase(table + 1, entries - 1);
  // 252 = 19 + 57 + 171 + 5 (algorithm byte and CRC32); the removed entries are subtracted from
  // it.
  const uint32_t cut_size = 252 - (entries - 1);
  // Writes the new size little-endian into the event size field, which comes after the timestamp
  // (4), type (1) and server id (4).
  for (int i = 0; i < 4; ++i) data[fde + 9 + i] = static_cast<char>((cut_size >> (8 * i)) & 0xff);
  Outcome got = ParseBytes(data);
  EXPECT_EQ(ErrorText(got.status).rfind("Query event (type 2) at offset ", 0), 0u) << ErrorText(got.status);
  // The start-up events pass through, and no Query event is handed on.
  for (const Seen& e : got.events) EXPECT_NE(e.kind, BodyKind::kQuery);
}

TEST(ReaderDecode, ChecksumLongerThanTheBody) {
  BinlogBuilder b;
  b.FormatDescription();
  std::string data = b.data();
  BinlogBuilder plain({.checksum = false});
  plain.FormatDescription();
  auto stop = plain.Raw(3, "\x01\x02");
  // A checksummed FDE is followed by a Stop event written without a checksum, so its 2-byte body
  // is shorter than the 4 bytes the reader expects to strip.
  data += plain.data().substr(stop.offset);
  EXPECT_NE(ErrorText(ParseBytes(data).status).find("Stop event (type 3) at offset 256: body is shorter than its checksum"),
            std::string::npos)
      << ErrorText(ParseBytes(data).status);
}

TEST(ReaderDecode, UnknownAndUndecodedTypesPassThrough) {
  BinlogBuilder b;
  b.FormatDescription();
  // Type 200 lies beyond this FDE's post-header table and is not a decoded type, so it is passed
  // on as kOther instead of failing.
  b.Raw(200, "whatever");  // beyond the post-header table
  // A Rotate body, an 8-byte position followed by a file name, which the reader does not decode.
  b.Raw(kRotateEvent, std::string("\4\0\0\0\0\0\0\0binlog.000002", 21));
  Outcome got = ParseBytes(b.data());
  ASSERT_TRUE(got.status.ok()) << ErrorText(got.status);
  ASSERT_EQ(got.events.size(), 3u);
  EXPECT_EQ(got.events[1].kind, BodyKind::kOther);
  EXPECT_EQ(got.events[1].header.type, 200);
  EXPECT_EQ(got.events[2].kind, BodyKind::kOther);
}

TEST(ReaderDecode, BuiltEncryptedBinlog) {
  BinlogBuilder b;
  b.FormatDescription();
  auto start = b.Raw(kStartEncryptionEvent, std::string(17, '\1'));
  // Bytes after the Start Encryption event that the reader must never try to frame.
  b.mutable_data() += std::string(100, '\x5a');
  Outcome got = ParseBytes(b.data());
  EXPECT_EQ(ErrorText(got.status), "Start Encryption event (type 164) at offset " + std::to_string(start.offset) +
                                       ": the binlog is encrypted; the events after this one cannot be read "
                                       "without the encryption key");
}

}  // namespace
}  // namespace quillon::binlog
