#pragma once
// What an operation on the system gives back: its value, or the failure
// that stopped it, with the system's code for the operator's notice. The
// caller must look before taking the value.

#include <optional>
#include <utility>

#include "errors/system_error.hpp"

namespace errors {

template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(SystemError error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const T& operator*() const { return value_; }
  // Moves the value out, for a value that cannot be copied (an owner).
  T take() { return std::move(value_); }
  T value_or(T fallback) const { return ok() ? value_ : std::move(fallback); }
  const SystemError& error() const { return *error_; }

 private:
  T value_{};
  std::optional<SystemError> error_;
};

// An operation with nothing to give back but whether it failed.
template <>
class Result<void> {
 public:
  Result() = default;
  Result(SystemError error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const SystemError& error() const { return *error_; }

 private:
  std::optional<SystemError> error_;
};

}  // namespace errors
