// The one error type of the core: a stop abandons the expansion with a message.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "text/span.hpp"

namespace zelvor {

// Thrown anywhere inside the core; caught once, at the C ABI boundary, where the message
// becomes the derive's panic text and the span travels to tools that show where the stop is
// (the compiler shows a derive's panic at the derive). The span is the literal of the attribute
// the stop is about, or the call site. Internal invariant failures are stops too.
class Stop : public std::exception {
 public:
  explicit Stop(std::string message, SpanId span = kCallSite)
      : message_(std::move(message)), span_(span) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }
  SpanId span() const { return span_; }

 private:
  std::string message_;
  SpanId span_;
};

}  // namespace zelvor
