// Memory release and heap profiling through jemalloc, the allocator the tool is linked with.
#include "indexer/memory.h"

#include <malloc.h>

#include <cerrno>
#include <string>

#ifdef QUILLON_USE_JEMALLOC
#include <jemalloc/jemalloc.h>

// Read by the allocator at start-up (the header declares it). Profiling is compiled in but
// stays inactive until StartHeapProfiling, so a run without a profile pays only a flag test.
const char* malloc_conf = "prof:true,prof_active:false,lg_prof_sample:19";
#endif

namespace quillon {

#ifdef QUILLON_USE_JEMALLOC

void ReleaseFreeMemory() {
  mallctl("thread.tcache.flush", nullptr, nullptr, nullptr, 0);
  mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);  // 4096: every arena
}

void StartHeapProfiling() {
  bool active = true;
  mallctl("prof.active", nullptr, nullptr, &active, sizeof active);
}

Status WriteHeapProfile(int fd) {
  // The allocator writes profiles to a named file; the descriptor's own name makes it write
  // into the file that the caller created.
  std::string name = "/proc/self/fd/" + std::to_string(fd);
  const char* path = name.c_str();
  int rc = mallctl("prof.dump", nullptr, nullptr, &path, sizeof path);
  if (rc != 0) return SystemError("heap profile dump", rc);
  return {};
}

#else

void ReleaseFreeMemory() { malloc_trim(0); }

void StartHeapProfiling() {}

Status WriteHeapProfile(int) { return Error("heap profiling is not available in this build"); }

#endif

}  // namespace quillon
