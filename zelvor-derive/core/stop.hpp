// The one error type of the core: a stop abandons the expansion with a message.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace zelvor {

// Thrown anywhere inside the core; caught once, at the C ABI boundary, where the message
// becomes the derive's panic text. Internal invariant failures are stops too.
class Stop : public std::exception {
 public:
  explicit Stop(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace zelvor
