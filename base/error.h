// Error values: a message naming the failed action plus an optional cause that stays reachable.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quillon {

class Error {
 public:
  // A leaf error whose text is `message`.
  explicit Error(std::string message);
  // A wrapping error whose text is "action: <cause's text>".
  Error(std::string_view action, Error cause);

  // The full text, causes included.
  const std::string& message() const { return message_; }
  // The text of this level alone: the whole message of a leaf, the action of a wrapper.
  const std::string& action() const { return action_; }
  // The wrapped cause, or nullptr for a leaf.
  const Error* cause() const { return cause_.get(); }
  // The innermost cause (this error itself for a leaf).
  const Error& root() const;

 private:
  std::string action_;
  std::string message_;
  std::shared_ptr<const Error> cause_;
};

// Wraps `cause` under `action`, as "action: cause".
inline Error Wrap(std::string_view action, Error cause) { return Error(action, std::move(cause)); }

// An error built from the system's errno text: "<what>: <strerror(errnum)>".
Error SystemError(std::string_view what, int errnum);

}  // namespace quillon
