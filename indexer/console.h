// Lines on standard output, each written out at once.
#pragma once

#include <cstdio>
#include <string_view>

namespace quillon {

inline void PrintLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace quillon
