// libFuzzer target: the binlog reader must end every input with events or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "binlog/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quillon::binlog::Reader reader;
  // Touch every view so that the sanitizer sees any read outside the input or the scratch buffer.
  size_t checksum = 0;
  auto handler = [&checksum](const quillon::binlog::Event& e) -> quillon::Status {
    for (std::string_view view : {e.schema, e.query, e.database, e.table, e.server_version}) {
      for (char c : view) checksum += static_cast<unsigned char>(c);
    }
    return {};
  };
  quillon::Status status =
      reader.ParseBuffer(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.bin", handler);
  if (!status.ok()) checksum += status.error().message().size();
  volatile size_t sink = checksum;
  (void)sink;
  return 0;
}
