// Error construction and formatting.
#include "base/error.h"

#include <cstring>

namespace quillon {

Error::Error(std::string message) : action_(message), message_(std::move(message)) {}

Error::Error(std::string_view action, Error cause)
    : action_(action),
      message_(std::string(action) + ": " + cause.message()),
      cause_(std::make_shared<const Error>(std::move(cause))) {}

const Error& Error::root() const {
  const Error* e = this;
  while (e->cause_) e = e->cause_.get();
  return *e;
}

Error SystemError(std::string_view what, int errnum) {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not live in buf.
  const char* text = strerror_r(errnum, buf, sizeof buf);
  return Error(std::string(what) + ": " + text);
}

}  // namespace quillon
