// libFuzzer target: the binlog reader must end every input with events or an error, never a crash,
// must decode a file read through a small buffer exactly as the same bytes in memory, and must not
// buffer more than the file holds.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "binlog/reader.h"

namespace {

// What one parse produced: a digest of every event and the final message.
struct Trace {
  std::vector<uint64_t> events;
  std::string error;
};

uint64_t Mix(uint64_t h, std::string_view bytes) {
  for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  return h ^ bytes.size();
}

quillon::binlog::EventHandler Record(Trace* trace) {
  return [trace](const quillon::binlog::Event& e) -> quillon::Status {
    // Reading every view lets the sanitizer catch a view outside the input or the scratch buffer.
    uint64_t h = 0xcbf29ce484222325ull ^ e.offset ^ (uint64_t{e.header.type} << 56);
    h = Mix(h, e.schema);
    h = Mix(h, e.query);
    h = Mix(h, e.database);
    h = Mix(h, e.table);
    h = Mix(h, e.server_version);
    h ^= e.table_id * 31 + e.rows_flags + static_cast<uint64_t>(e.kind);
    trace->events.push_back(h);
    return {};
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  int fd = memfd_create("binlog", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  Trace from_memory, from_file;
  quillon::binlog::Reader memory_reader;
  quillon::Status status = memory_reader.ParseBuffer(input, path, Record(&from_memory));
  if (!status.ok()) from_memory.error = status.error().message();

  // A buffer barely larger than a header makes nearly every event span a refill.
  const size_t buffer_size = 19 + (size > 0 ? data[0] % 48 : 0);
  quillon::binlog::Reader file_reader(buffer_size);
  status = file_reader.Parse(path, Record(&from_file));
  if (!status.ok()) from_file.error = status.error().message();
  close(fd);

  if (from_memory.events != from_file.events || from_memory.error != from_file.error) std::abort();
  // Whatever an event size claims, the read buffer never holds more than the file.
  if (file_reader.buffer_use().read_buffer_peak > std::max(buffer_size, size)) std::abort();
  return 0;
}
