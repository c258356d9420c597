// Tests of the command line, run against the built binary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "base/testing/temp_dir.h"
#include "binlog/testing/binlog_builder.h"
#include "indexer/testing/index_reader.h"

extern char** environ;

namespace quillon {
namespace {

using testing::ReadFileToString;
using testing::TempDir;

// A copy of the tool's usage text; output is compared to it byte for byte.
constexpr char kUsage[] =
    "Usage: quillon <add/remove> <base_path> <binlog_path> <database_name> [compression_mode=balanced]\n"
    "\n"
    "Compression modes:\n"
    "  low-memory:       <150MB, slowest, Snappy, batch=100, minimal memory\n"
    "  balanced:         <300MB RSS, good speed, ZSTD default, batch=1000 (default)\n"
    "  high-compression: <1GB RSS, fastest, ZSTD max, batch=10000, smallest files\n"
    "\n"
    "Examples:\n"
    "  ./quillon add /data /binlog queries.duckdb low-memory\n"
    "  ./quillon add /data /binlog queries.duckdb high-compression\n";
// The line the tool prints for an unknown mode, newline included.
constexpr char kInvalidMode[] =
    "Invalid compression mode. Use 'low-memory', 'balanced', or 'high-compression'\n";

struct RunResult {
  // -1 when the tool did not exit normally, for example when a signal ended it.
  int status = -1;
  std::string out, err;
};

// Runs the tool with `args` in `cwd`; `pprof` (when given) is the value of PPROF_ENABLED.
RunResult RunTool(const std::vector<std::string>& args, const std::string& cwd,
                  const char* pprof = nullptr) {
  // The captured output and error files live in their own temporary directory, apart from cwd, so
  // they never show up in the listings the tests compare.
  TempDir io;
  std::string out = io.Join("out"), err = io.Join("err");
  pid_t pid = fork();
  if (pid == 0) {
    // Exit statuses 125 (chdir failed) and 126 (exec failed) stay apart from the tool's own 0 and
    // 1.
    if (chdir(cwd.c_str()) != 0) _exit(125);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    // Unset when not given, so a PPROF_ENABLED in the test's own environment cannot turn profiling
    // on.
    if (pprof) setenv("PPROF_ENABLED", pprof, 1); else unsetenv("PPROF_ENABLED");
    std::vector<char*> argv;
    std::string bin = QUILLON_BINARY_DIR "/indexer/quillon";
    argv.push_back(bin.data());
    // The child only passes these strings to execv, which takes non-const pointers.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(126);
  }
  int wstatus = 0;
  // Blocks until the tool ends; the output files are read only after that.
  waitpid(pid, &wstatus, 0);
  RunResult r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = ReadFileToString(out);
  r.err = ReadFileToString(err);
  return r;
}

// A small binlog: one statement-logged INSERT and one annotated UPDATE of db1.t1.
std::string WriteSampleBinlog(const std::string& path) {
  // The binlog yields three index rows: the INSERT, the BEGIN and the annotated UPDATE.
  binlog::testing::BinlogBuilder b;
  b.FormatDescription();
  b.Query("db1", "INSERT INTO t VALUES (1)", {.timestamp = 1700000000});
  b.Query("db1", "BEGIN", {.timestamp = 1700000001});
  b.AnnotateRows("update t1 set a = 2", {.timestamp = 1700000002});
  // Table id 18 ties the Rows event to this table map, which names db1.t1.
  b.TableMap(18, "db1", "t1");
  b.Rows(binlog::kUpdateRowsEventV1, 18, 1);
  b.Xid(5);
  b.WriteTo(path);
  return path;
}

class MainTest : public ::testing::Test {
 protected:
  std::string Base() const { return dir_.Join("base"); }
  // Each test starts with an empty base directory under its own temporary one.
  void SetUp() override { std::filesystem::create_directory(Base()); }
  TempDir dir_;
};

TEST_F(MainTest, UsageArgumentCountsAndCommandWords) {
  // Zero, one and three arguments all print usage and exit 0, even for remove and even with
  // profiling requested.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {}, {"add"}, {"add", "a", "b"}, {"remove", "a", "b"}}) {
    RunResult r = RunTool(args, dir_.path(), "1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.err, "");
  }
  // Command words match case-sensitively.
  for (const char* word : {"ADD", "Add", "delete"}) {
    RunResult r = RunTool({word, Base(), "x", "index.db"}, dir_.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Invalid command\n");
  }
  // An empty fifth argument is a given mode, not the default, so it is rejected too.
  for (const char* mode : {"Balanced", "compression_mode=low-memory", ""}) {
    RunResult r = RunTool({"add", Base(), "x", "index.db", mode}, dir_.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kInvalidMode) << mode;
  }
  // Nothing was opened or created by any of these runs.
  EXPECT_TRUE(std::filesystem::is_empty(Base()));
  // PPROF_ENABLED was "1" for the usage runs, yet no profile was written since they returned
  // before profiling.
  EXPECT_FALSE(std::filesystem::exists(dir_.Join("mem.prof")));
}

TEST_F(MainTest, AddIndexesInEveryModeAndIgnoresFurtherArguments) {
  std::string binlog = WriteSampleBinlog(dir_.Join("binlog.000001"));
  for (const char* mode : {"low-memory", "balanced", "high-compression"}) {
    // The same binlog is indexed into the same base three times; the row count stays 3, so a
    // repeated add does not duplicate rows.
    RunResult r = RunTool({"add", Base(), binlog, "index.db", mode, "extra", "more"}, dir_.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, std::string("Starting indexer with compression mode: ") + mode + "\n");
    // index.db is resolved inside the base path.
    auto rows = testing::ReadIndex(Base() + "/index.db");
    ASSERT_EQ(rows.size(), 3u) << mode;
    EXPECT_EQ(rows[0].table_name, "t");
    EXPECT_EQ(rows[0].type, "INSERT");
    EXPECT_EQ(rows[1].type, "OTHER");  // BEGIN: the default database alone
    EXPECT_EQ(rows[2].table_name, "t1");
    EXPECT_EQ(rows[2].type, "UPDATE");
    // The statement file is named after the binlog file's name, here binlog.000001.
    EXPECT_EQ(testing::ReadStatements(Base() + "/queries_binlog.000001.parquet").size(), 3u);
  }
  // With no fifth argument the mode is balanced.
  RunResult r = RunTool({"add", Base(), binlog, "index.db"}, dir_.path());
  EXPECT_EQ(r.out, "Starting indexer with compression mode: balanced\n");
}

TEST_F(MainTest, FailuresPrintOneMessageAndExitOne) {
  RunResult missing = RunTool({"add", dir_.Join("nope"), "x", "index.db"}, dir_.path());
  EXPECT_EQ(missing.status, 1);
  // The start line is printed before the indexer is created, so a creation failure still shows it.
  EXPECT_EQ(missing.out, "Starting indexer with compression mode: balanced\n"
                         "base path does not exist: stat " + dir_.Join("nope") + ": No such file or directory\n");
  RunResult removeMissing = RunTool({"remove", dir_.Join("nope"), "x", "index.db"}, dir_.path());
  EXPECT_EQ(removeMissing.status, 1);
  // rfind at position 0 checks a prefix: the rest of the message is not fixed here.
  EXPECT_EQ(removeMissing.out.rfind("failed to open database: ", 0), 0u) << removeMissing.out;
}

// The names in a directory, sorted.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(MainTest, AddOfAnUnreadableBinlogKeepsTheEarlierIndex) {
  for (const char* d : {"logs", "text", "empty"}) std::filesystem::create_directory(dir_.Join(d));
  const std::string good = WriteSampleBinlog(dir_.Join("logs/binlog.000001"));
  // A first good add sets up the index, statement file and listing that each failing add below
  // must leave alone.
  ASSERT_EQ(RunTool({"add", Base(), good, "index.db"}, dir_.path()).status, 0);
  const auto rows = testing::ReadIndex(Base() + "/index.db");
  ASSERT_EQ(rows.size(), 3u);
  const std::string statements = ReadFileToString(Base() + "/queries_binlog.000001.parquet");
  const auto listing = Listing(Base());

  // A directory with a binlog's name: it opens, but reading it fails.
  std::filesystem::create_directories(dir_.Join("dir/binlog.000001"));
  testing::WriteStringToFile(dir_.Join("text/binlog.000001"), "this is no binlog");
  testing::WriteStringToFile(dir_.Join("empty/binlog.000001"), "");
  struct Case {
    std::string path, cause;
  } cases[] = {
      {dir_.Join("wrong/binlog.000001"), "open " + dir_.Join("wrong/binlog.000001") + ": No such file or directory"},
      {dir_.Join("dir/binlog.000001"), "read " + dir_.Join("dir/binlog.000001") + ": Is a directory"},
      {dir_.Join("text/binlog.000001"),
       dir_.Join("text/binlog.000001") + " is not a valid binlog file, head 4 bytes must fe'bin' "},
      {dir_.Join("empty/binlog.000001"), "EOF"},
  };
  // Each cause is compared with the exact message the tool prints after "failed to parse binlog:
  // ".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RunResult r = RunTool({"add", Base(), c.path, "index.db"}, dir_.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Starting indexer with compression mode: balanced\nfailed to parse binlog: " + c.cause + "\n");
    // The earlier index rows, statement bytes and directory listing are all unchanged after the
    // failure.
    EXPECT_EQ(testing::ReadIndex(Base() + "/index.db"), rows);
    EXPECT_EQ(ReadFileToString(Base() + "/queries_binlog.000001.parquet"), statements);
    EXPECT_EQ(Listing(Base()), listing);
    // Into a base directory that holds nothing yet, nothing is created.
    std::filesystem::create_directory(dir_.Join("fresh"));
    // create_directory on an existing directory just returns false, so later iterations reuse
    // fresh, which must still be empty.
    EXPECT_EQ(RunTool({"add", dir_.Join("fresh"), c.path, "index.db"}, dir_.path()).status, 1);
    EXPECT_TRUE(std::filesystem::is_empty(dir_.Join("fresh")));
  }
}

// The tool ignores SIGPIPE, which lets it finish its work when nothing reads its output.
TEST_F(MainTest, ClosedStandardOutputDoesNotEndTheRun) {
  std::filesystem::create_directory(dir_.Join("logs"));
  const std::string binlog = WriteSampleBinlog(dir_.Join("logs/binlog.000001"));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);  // no reader from the start: every line the tool prints fails to go out
  pid_t pid = fork();
  if (pid == 0) {
    // Standard output is the pipe's write end, whose read end is already closed.
    dup2(fds[1], 1);
    int err = open(dir_.Join("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    std::string bin = QUILLON_BINARY_DIR "/indexer/quillon";
    std::vector<std::string> args = {bin, "add", Base(), binlog, "index.db"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(126);
  }
  // The parent drops its copy of the write end; the pipe then has no reader and only the child's
  // writer.
  close(fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A death by SIGPIPE would show up here as a signal, not an exit.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The index and statement file are complete despite every print failing.
  EXPECT_EQ(testing::ReadIndex(Base() + "/index.db").size(), 3u);
  EXPECT_EQ(testing::ReadStatements(Base() + "/queries_binlog.000001.parquet").size(), 3u);
}

// Every path below `dir`, each with its content when it is a file.
std::vector<std::string> Tree(const std::string& dir) {
  std::vector<std::string> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    entries.push_back(e.path().string());
    // File contents are appended so that a rewritten file differs from the snapshot even when its
    // name is unchanged.
    if (e.is_regular_file()) entries.back() += "=" + ReadFileToString(e.path().string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

TEST_F(MainTest, QuestionMarkInTheDatabasePathIsRefusedBeforeAnythingIsTouched) {
  std::filesystem::create_directory(dir_.Join("logs"));
  const std::string binlog = WriteSampleBinlog(dir_.Join("logs/binlog.000001"));
  // A directory whose name holds '?' makes the database path a?b/index.db.
  const std::string odd = dir_.Join("a?b");
  std::filesystem::create_directory(odd);
  // Where DuckDB would put the write-ahead log of a?b/index.db: ".wal" before the '?'.
  std::filesystem::create_directory(dir_.Join("a.wal?b"));
  // Its content is part of the snapshot, so any write there fails the comparison below.
  testing::WriteStringToFile(dir_.Join("a.wal?b/index.db"), "someone else's file");
  // The whole temporary tree, file contents included, must stay exactly as here after each refused
  // run.
  const auto before = Tree(dir_.path());
  const std::string start = "Starting indexer with compression mode: balanced\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"add", odd, binlog, "index.db"}, start + "failed to open database: the database path " + odd +
                                             "/index.db holds a '?', which DuckDB would misread\n"},
      {{"add", Base(), binlog, "in?dex.db"}, start + "failed to open database: the database path " + Base() +
                                                 "/in?dex.db holds a '?', which DuckDB would misread\n"},
      {{"remove", odd, binlog, "index.db"},
       "failed to open database: the database path " + odd + "/index.db holds a '?', which DuckDB would misread\n"},
  };
  for (const Case& c : cases) {
    RunResult r = RunTool(c.args, dir_.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(Tree(dir_.path()), before);
  }
}

TEST_F(MainTest, RemoveIgnoresFifthArgumentAndPrintsNothing) {
  std::string binlog = WriteSampleBinlog(dir_.Join("binlog.000001"));
  ASSERT_EQ(RunTool({"add", Base(), binlog, "index.db"}, dir_.path()).status, 0);
  // A fifth argument to remove is ignored even when it is no mode.
  RunResult r = RunTool({"remove", Base(), binlog, "index.db", "not-a-mode"}, dir_.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // The index database remains readable but holds no rows, and the binlog's statement file is
  // gone.
  EXPECT_TRUE(testing::ReadIndex(Base() + "/index.db").empty());
  EXPECT_FALSE(std::filesystem::exists(Base() + "/queries_binlog.000001.parquet"));
}

// Under QUILLON_SANITIZED the profile tests skip, since the allocator that writes profiles is not
// in use.
bool HeapProfilingBuilt() {
#ifdef QUILLON_SANITIZED
  return false;
#else
  return true;
#endif
}

TEST_F(MainTest, HeapProfileOnlyForExactlyOne) {
  if (!HeapProfilingBuilt()) GTEST_SKIP() << "sanitizer builds keep their own allocator";
  std::string binlog = WriteSampleBinlog(dir_.Join("binlog.000001"));
  // Values other than exactly "1" leave profiling off: no log line and no mem.prof.
  for (const char* value : {"true", "01", " ", ""}) {
    RunResult r = RunTool({"add", Base(), binlog, "index.db"}, dir_.path(), value);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::exists(dir_.Join("mem.prof"))) << "'" << value << "'";
  }
  // A long leftover file shows that the profile truncates what was there.
  testing::WriteStringToFile(dir_.Join("mem.prof"), std::string(100000, 'x'));
  RunResult r = RunTool({"add", Base(), binlog, "index.db"}, dir_.path(), "1");
  EXPECT_EQ(r.status, 0);
  // "YYYY/MM/DD HH:MM:SS Memory profile written to mem.prof\n"
  ASSERT_EQ(r.err.size(), 20u + 34u + 1u) << r.err;
  EXPECT_EQ(r.err.substr(20), "Memory profile written to mem.prof\n");
  // Index 4 is the slash after the year, index 13 the colon after the hour.
  EXPECT_EQ(r.err[4], '/');
  EXPECT_EQ(r.err[13], ':');
  std::string profile = ReadFileToString(dir_.Join("mem.prof"));
  // The profile starts with the heap_v2 header of jemalloc's format.
  EXPECT_EQ(profile.rfind("heap_v2/", 0), 0u) << profile.substr(0, 40);
  EXPECT_EQ(profile.find("xxxx"), std::string::npos);  // truncated and rewritten
  // The profile reader of the allocator reads it.
  std::string cmd = "jeprof --text " QUILLON_BINARY_DIR "/indexer/quillon " + dir_.Join("mem.prof") +
                    " > " + dir_.Join("jeprof.txt") + " 2>&1";
  EXPECT_EQ(system(cmd.c_str()), 0) << ReadFileToString(dir_.Join("jeprof.txt"));
  // A "Total:" line shows jeprof parsed the profile.
  EXPECT_NE(ReadFileToString(dir_.Join("jeprof.txt")).find("Total:"), std::string::npos);
  // remove writes one too; a failing command writes none.
  std::filesystem::remove(dir_.Join("mem.prof"));
  EXPECT_EQ(RunTool({"remove", Base(), binlog, "index.db"}, dir_.path(), "1").status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir_.Join("mem.prof")));
  std::filesystem::remove(dir_.Join("mem.prof"));
  // A missing base makes remove fail, so no profile is written.
  EXPECT_EQ(RunTool({"remove", dir_.Join("nope"), binlog, "index.db"}, dir_.path(), "1").status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir_.Join("mem.prof")));
}

TEST_F(MainTest, ProfileThatCannotBeCreatedKeepsTheWork) {
  if (!HeapProfilingBuilt()) GTEST_SKIP() << "sanitizer builds keep their own allocator";
  std::string binlog = WriteSampleBinlog(dir_.Join("binlog.000001"));
  std::filesystem::create_directory(dir_.Join("mem.prof"));  // a directory cannot be opened for writing
  RunResult r = RunTool({"add", Base(), binlog, "index.db"}, dir_.path(), "1");
  // The command succeeds but the profile cannot be opened, so the exit status is 1.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(" could not create memory profile: open mem.prof: Is a directory\n"), std::string::npos) << r.err;
  // The index and statements were written before the profile was attempted and stay in place.
  EXPECT_EQ(testing::ReadIndex(Base() + "/index.db").size(), 3u);
  EXPECT_EQ(testing::ReadStatements(Base() + "/queries_binlog.000001.parquet").size(), 3u);
}

}  // namespace
}  // namespace quillon
