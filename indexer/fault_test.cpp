// Whole-tool faults: a held database, a killed run, a full disk; nothing committed is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/testing/temp_dir.h"
#include "binlog/testing/binlog_builder.h"
#include "db/duckdb.h"
#include "indexer/testing/index_reader.h"

namespace quillon {
namespace {

using testing::ReadFileToString;
using testing::TempDir;

// Path of the built tool, from the build-time QUILLON_BINARY_DIR macro; every run in this file
// spawns it.
const std::string kTool = QUILLON_BINARY_DIR "/indexer/quillon";

// Starts the tool with `args`, its output going to `out`; returns its pid.
pid_t Spawn(const std::vector<std::string>& args, const std::string& out) {
  // In the child, both stdout and stderr go to `out`, so messages and warnings land in the one
  // file the tests search.
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    unsetenv("PPROF_ENABLED");
    std::vector<char*> argv{const_cast<char*>(kTool.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // argv[0] is the tool path and the list ends in nullptr as execv requires; if exec fails the
    // child leaves with status 126 instead of running on as a copy of the test.
    execv(kTool.c_str(), argv.data());
    _exit(126);
  }
  return pid;
}

// Runs the tool to its end; returns the wait status.
int RunToEnd(const std::vector<std::string>& args, const std::string& out) {
  int status = 0;
  // Waits for this child only and returns the raw status for WIFEXITED, WEXITSTATUS and
  // WIFSIGNALED checks.
  waitpid(Spawn(args, out), &status, 0);
  return status;
}

// A binlog of `n` statement-logged INSERTs and annotated UPDATEs, with `pad` bytes of
// letters that compress poorly in each text.
void WriteBinlog(const std::string& path, int n, size_t pad = 0) {
  binlog::testing::BinlogBuilder b;
  b.FormatDescription();
  // The pad is refilled for every statement from a linear congruential generator with a fixed
  // seed, so runs repeat exactly while the letters differ from one statement to the next.
  std::string filler(pad, 'p');
  uint32_t seed = 12345;
  for (int i = 0; i < n; ++i) {
    for (char& ch : filler) {
      seed = seed * 1103515245u + 12345u;
      ch = static_cast<char>('a' + (seed >> 16) % 26);
    }
    // Odd i gives a statement-logged INSERT; even i gives an annotated UPDATE followed by a table
    // map for id 5, an update-rows event and an XID. Timestamps rise by one per statement, and n =
    // 10 yields ten index rows.
    if (i % 2) {
      b.Query("db", "INSERT INTO t VALUES (" + std::to_string(i) + ", '" + filler + "')", {.timestamp = 1700000000u + i});
    } else {
      b.AnnotateRows("UPDATE u SET a = " + std::to_string(i) + " /* " + filler + " */", {.timestamp = 1700000000u + i});
      b.TableMap(5, "db", "u");
      b.Rows(binlog::kUpdateRowsEventV1, 5, 1);
      b.Xid(i);
    }
  }
  b.WriteTo(path);
}

// The first add succeeds; the second, run while another process holds the database, must exit with
// 1 and leave the statement file byte for byte as it was and the ten rows in place.
TEST(FaultTest, SecondAddOnAHeldDatabaseChangesNothing) {
  TempDir dir;
  WriteBinlog(dir.Join("binlog.000001"), 10);
  ASSERT_EQ(RunToEnd({"add", dir.path(), dir.Join("binlog.000001"), "index.db"}, dir.Join("out")), 0);
  const std::string parquet = ReadFileToString(dir.Join("queries_binlog.000001.parquet"));
  int status = 0;
  {
    testing::DatabaseHolder holder(dir.Join("index.db"));
    ASSERT_TRUE(holder.holding());
    // The holder lives through the whole second run and lets go at the end of this block.
    status = RunToEnd({"add", dir.path(), dir.Join("binlog.000001"), "index.db"}, dir.Join("out2"));
  }
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::string out = ReadFileToString(dir.Join("out2"));
  // The leading newline requires the message to begin a line of the output.
  EXPECT_NE(out.find("\nfailed to open database: IO Error: Could not set lock on file"), std::string::npos) << out;
  EXPECT_EQ(ReadFileToString(dir.Join("queries_binlog.000001.parquet")), parquet);
  EXPECT_EQ(testing::ReadIndex(dir.Join("index.db")).size(), 10u);
}

TEST(FaultTest, KilledRunRunAgainEqualsUndisturbedRun) {
  TempDir dir;
  const std::string binlog = dir.Join("binlog.000042");
  // A hundred thousand statements with 40 letters each make a run long enough to be killed partway
  // through.
  WriteBinlog(binlog, 100000, 40);
  std::filesystem::create_directories(dir.Join("calm"));
  std::filesystem::create_directories(dir.Join("killed"));
  ASSERT_EQ(RunToEnd({"add", dir.Join("calm"), binlog, "index.db", "low-memory"}, dir.Join("out")), 0);
  // Kill the second run once it has committed some batches but not all.
  pid_t pid = Spawn({"add", dir.Join("killed"), binlog, "index.db", "low-memory"}, dir.Join("out2"));
  // Growth of the database's write-ahead log past 200000 bytes is taken as a sign that some
  // batches are committed; the wait gives up after 2000 polls of 2 ms, about four seconds, and
  // kills anyway.
  const auto wal = dir.Join("killed/index.db.wal");
  for (int i = 0; i < 2000; ++i) {
    struct stat st;
    if (stat(wal.c_str(), &st) == 0 && st.st_size > 200000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // A run that ended before the kill would prove nothing, so the test stops here.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it could be killed";
  // Running again over the same base must give the same index rows and statements as the
  // undisturbed run and leave no page-buffer file behind.
  ASSERT_EQ(RunToEnd({"add", dir.Join("killed"), binlog, "index.db", "low-memory"}, dir.Join("out3")), 0);
  EXPECT_EQ(testing::ReadIndex(dir.Join("killed/index.db")), testing::ReadIndex(dir.Join("calm/index.db")));
  EXPECT_EQ(testing::ReadStatements(dir.Join("killed/queries_binlog.000042.parquet")),
            testing::ReadStatements(dir.Join("calm/queries_binlog.000042.parquet")));
  for (const auto& e : std::filesystem::directory_iterator(dir.Join("killed")))
    EXPECT_EQ(e.path().filename().string().rfind("tmp_buffers.", 0), std::string::npos);
}

TEST(FaultTest, FullDiskGivesMessagesNeverACrash) {
  TempDir dir;
  const std::string mnt = dir.Join("small");
  std::filesystem::create_directories(mnt);
  // Mounting needs privileges; without them the test is skipped. The 1 MiB tmpfs is too small for
  // 20000 statements of 200 letters.
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  WriteBinlog(dir.Join("binlog.000001"), 20000, 200);
  for (const char* mode : {"low-memory", "balanced", "high-compression"}) {
    // Each mode must end normally with status 1 and name the out-of-space error; an end by signal
    // fails the test at once.
    int status = RunToEnd({"add", mnt, dir.Join("binlog.000001"), "index.db", mode}, dir.Join("out"));
    std::string out = ReadFileToString(dir.Join("out"));
    ASSERT_TRUE(WIFEXITED(status)) << mode << " ended by signal " << WTERMSIG(status) << "\n" << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << mode << "\n" << out.substr(0, 2000);
    EXPECT_NE(out.find("No space left on device"), std::string::npos) << mode << "\n" << out.substr(0, 2000);
    // The mount is emptied between modes so each one starts with the same free space.
    for (const auto& e : std::filesystem::directory_iterator(mnt)) std::filesystem::remove_all(e.path());
  }
  umount(mnt.c_str());
}

// Lines of `out` that begin with `prefix`.
int LinesStartingWith(const std::string& out, const std::string& prefix) {
  int n = 0;
  // A last line without a newline is counted too; start moves one past each newline, so the loop
  // stops after the last line.
  for (size_t start = 0; start < out.size();) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    if (out.compare(start, prefix.size(), prefix) == 0) ++n;
    start = end + 1;
  }
  return n;
}

// A run whose flushes keep failing ends with "failed to flush: " and the cause, after a few
// warnings at most, instead of retrying the growing batch at every statement.
void ExpectEndsWithFlushFailure(const std::string& out, int status, const std::string& cause) {
  // Exactly one line starts with "failed to flush: ", the final error; warning lines start with
  // "[WARN] " and so are not counted by that check.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << out.substr(0, 2000);
  EXPECT_EQ(WEXITSTATUS(status), 1) << out.substr(0, 2000);
  EXPECT_EQ(LinesStartingWith(out, "failed to flush: "), 1) << out.substr(0, 2000);
  EXPECT_NE(out.find(cause), std::string::npos) << out.substr(0, 2000);
  // At most two spaced retries and the one of Close.
  EXPECT_LE(LinesStartingWith(out, "[WARN] failed to flush: "), 3) << out.substr(0, 2000);
}

// The CHECK on row_id refuses every row, so every flush fails; each mode must end through the
// bounded retries rather than retrying at every one of the 200000 statements.
TEST(FaultTest, TableThatRefusesEveryRowEndsTheRun) {
  TempDir dir;
  const std::string binlog = dir.Join("binlog.000001");
  WriteBinlog(binlog, 200000);
  for (const char* mode : {"low-memory", "balanced", "high-compression"}) {
    SCOPED_TRACE(mode);
    const std::string base = dir.Join(mode);
    std::filesystem::create_directories(base);
    {
      auto db = db::Database::Open(base + "/index.db");
      ASSERT_TRUE(db.ok());
      ASSERT_TRUE(db->Execute("CREATE TABLE query (binlog VARCHAR, db_name VARCHAR, table_name VARCHAR,"
                              " timestamp INTEGER, type VARCHAR, row_id INTEGER CHECK (row_id < 0),"
                              " event_size INTEGER)").ok());
    }
    int status = RunToEnd({"add", base, binlog, "index.db", mode}, dir.Join("out"));
    const std::string out = ReadFileToString(dir.Join("out"));
    ExpectEndsWithFlushFailure(out, status, "CHECK constraint");
    // Close completed the statement file, with nothing of the refused batch.
    EXPECT_TRUE(testing::ReadStatements(base + "/queries_binlog.000001.parquet").empty());
  }
}

TEST(FaultTest, FullDiskUnderPageBuffersOrIndexDatabaseEndsTheRun) {
  TempDir dir;
  const std::string mnt = dir.Join("small");
  std::filesystem::create_directories(mnt);
  // A 4 MiB tmpfs serves as the small disk for both cases.
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=4m") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
  const std::string binlog = dir.Join("binlog.000001");
  // Enough text for a 64 MiB page of high-compression and two further batches after it.
  WriteBinlog(binlog, 160000, 500);
  std::filesystem::create_directories(dir.Join("base"));
  // Each case puts one of the two write targets on the small disk while the other has room.
  const struct {
    const char* name;
    std::string base, database, mode;
  } cases[] = {
      // Base directory (page buffers and statement file) on the small disk, database beside it.
      {"page buffers", mnt, "../index.db", "high-compression"},
      // Database on the small disk, statement file elsewhere.
      {"index database", dir.Join("base"), "../small/index.db", "balanced"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    int status = RunToEnd({"add", c.base, binlog, c.database, c.mode}, dir.Join("out"));
    // The elapsed time is printed for information only; no bound is checked on it.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string out = ReadFileToString(dir.Join("out"));
    ExpectEndsWithFlushFailure(out, status, "No space left on device");
    std::printf("%s: ended after %.1f s\n", c.name, seconds);
    for (const auto& e : std::filesystem::directory_iterator(mnt)) std::filesystem::remove_all(e.path());
    // The first case's "../index.db", taken from mnt, is dir/index.db; it is removed so the next
    // case starts without it.
    std::filesystem::remove(dir.Join("index.db"));
  }
  umount(mnt.c_str());
}

}  // namespace
}  // namespace quillon
