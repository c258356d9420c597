// The command-line entry: `add` indexes one binlog, `remove` deletes one binlog's index.
#include <fcntl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/file.h"
#include "indexer/console.h"
#include "indexer/indexer.h"
#include "indexer/memory.h"
#include "indexer/modes.h"

namespace {

using quillon::PrintLine;

// Printed to standard output, with exit status 0, whenever fewer than four arguments follow the
// program name.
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

// A log line on standard error: "YYYY/MM/DD HH:MM:SS message".
void LogLine(const std::string& message) {
  // The prefix uses local time; localtime_r fills the caller's struct instead of a shared static
  // one.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char prefix[32];
  // The prefix is always 20 characters, the date, a space, the time and a trailing space, well
  // within the 32-byte buffer.
  std::strftime(prefix, sizeof prefix, "%Y/%m/%d %H:%M:%S ", &local);
  std::fprintf(stderr, "%s%s\n", prefix, message.c_str());
  std::fflush(stderr);
}

// Clean-ups of the command, run in reverse order of registration.
class CleanupStack {
 public:
  CleanupStack() = default;
  CleanupStack(const CleanupStack&) = delete;
  CleanupStack& operator=(const CleanupStack&) = delete;
  // Destruction runs whatever steps remain, so every early return in Run still closes what was
  // opened.
  ~CleanupStack() { Run(); }
  void Push(std::function<void()> f) { steps_.push_back(std::move(f)); }
  void Run() {
    while (!steps_.empty()) {
      // Each step leaves the stack before it is called, so a later Run or the destructor never
      // repeats it.
      auto f = std::move(steps_.back());
      steps_.pop_back();
      f();
    }
  }

 private:
  std::vector<std::function<void()>> steps_;
};

// Only the exact value "1" turns profiling on; "true", "01", a space or an empty value do not.
bool ProfileRequested() {
  const char* value = std::getenv("PPROF_ENABLED");
  return value != nullptr && std::string(value) == "1";
}

// Writes "mem.prof" in the working directory; returns the exit status.
int WriteMemoryProfile(CleanupStack& cleanups) {
  // O_TRUNC makes a leftover mem.prof be overwritten rather than appended to.
  auto file = quillon::File::Open("mem.prof", O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (!file.ok()) {
    LogLine("could not create memory profile: " + file.error().message());
    return 1;
  }
  // Shared ownership lets the closing lambda be copied into std::function; the file stays open
  // until that clean-up runs.
  auto profile = std::make_shared<quillon::File>(std::move(*file));
  // Pushed after the indexer's Close, so on the way out the profile is closed first and the
  // indexer second; a Close error is ignored.
  cleanups.Push([profile] { (void)profile->Close(); });
  quillon::ReleaseFreeMemory();
  if (auto st = quillon::WriteHeapProfile(profile->fd()); !st.ok()) {
    LogLine("could not write memory profile: " + st.error().message());
    return 1;
  }
  LogLine("Memory profile written to mem.prof");
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (args.size() < 4) {
    std::fputs(kUsage, stdout);
    std::fflush(stdout);
    return 0;
  }
  // Declared before cleanups so it is destroyed after them: the Close step holds a raw pointer
  // into it.
  std::unique_ptr<quillon::BinlogIndexer> indexer;  // outlives the clean-ups that use it
  CleanupStack cleanups;
  const std::string& command = args[0];
  if (command == "add") {
    // Four arguments mean the default mode; only the fifth is read, and anything after it is
    // ignored.
    const std::string mode = args.size() == 4 ? "balanced" : args[4];
    // The mode is checked before profiling starts or anything is opened, so a bad mode leaves no
    // files behind.
    if (quillon::FindMode(mode) == nullptr) {
      PrintLine("Invalid compression mode. Use 'low-memory', 'balanced', or 'high-compression'");
      return 1;
    }
    if (ProfileRequested()) quillon::StartHeapProfiling();
    PrintLine("Starting indexer with compression mode: " + mode);
    auto created = quillon::NewBinlogIndexer(args[1], args[2], args[3], mode);
    if (!created.ok()) {
      PrintLine(created.error().message());
      return 1;
    }
    indexer = std::move(*created);
    quillon::BinlogIndexer* ix = indexer.get();
    // Registered only once the indexer exists, so a failed creation has nothing to close.
    cleanups.Push([ix] { (void)ix->Close(); });
    if (auto st = ix->Start(); !st.ok()) {
      PrintLine(st.error().message());
      // Closes the indexer before the error return; the destructor then finds the stack empty.
      cleanups.Run();
      return 1;
    }
  } else if (command == "remove") {
    if (ProfileRequested()) quillon::StartHeapProfiling();
    if (auto st = quillon::RemoveBinlogIndex(args[1], args[2], args[3]); !st.ok()) {
      PrintLine(st.error().message());
      return 1;
    }
  } else {
    PrintLine("Invalid command");
    return 1;
  }
  // Reached only after the command succeeded, so a failing command writes no profile.
  if (ProfileRequested()) {
    // A profile failure exits 1 even though the command's work is done; the destructor still
    // closes the indexer.
    if (int status = WriteMemoryProfile(cleanups); status != 0) return status;
  }
  cleanups.Run();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of standard output that goes away must not end the run: writes to it then fail,
  // and failed writes to either stream are ignored.
  std::signal(SIGPIPE, SIG_IGN);
  // argv[0] is dropped, so args[0] is the command word.
  std::vector<std::string> args(argv + 1, argv + argc);
  return Run(args);
}
