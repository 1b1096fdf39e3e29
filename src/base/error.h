// Failures travel as values: an operation returns its result together with an optional Error.
// An Error carries its message and, when it wraps another error (the %w verb), that cause.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace skylark::base {

struct Error {
  std::string msg;
  std::shared_ptr<const Error> cause;  // set when this error wraps another one

  Error() = default;
  explicit Error(std::string m) : msg(std::move(m)) {}
  Error(std::string m, Error wrapped)
      : msg(std::move(m)), cause(std::make_shared<const Error>(std::move(wrapped))) {}

  const std::string& Message() const { return msg; }
  bool operator==(const Error& o) const { return msg == o.msg; }
};

// An operation's outcome when it has no other result: nullopt means success.
using MaybeError = std::optional<Error>;

}  // namespace skylark::base
