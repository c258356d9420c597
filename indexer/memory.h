// The memory manager's two services: returning free memory to the system, and heap profiles.
#pragma once

#include "base/result.h"

namespace quillon {

// Returns memory that is no longer in use to the operating system, at once.
void ReleaseFreeMemory();
// Starts sampling allocations for a later heap profile.
void StartHeapProfiling();
// Writes a profile of the memory still in use (jemalloc's heap profile, read by jeprof) into
// the open file `fd`.
Status WriteHeapProfile(int fd);

}  // namespace quillon
