// The error of a framework operation, and the result type of every fallible one.
#pragma once

#include <expected>
#include <source_location>
#include <string>
#include <utility>

namespace hostkit {

struct PlatformError {
  std::string text;
  std::source_location where = std::source_location::current();
};

template <class T>
using Result = std::expected<T, PlatformError>;

inline std::unexpected<PlatformError> platform_error(
    std::string text, std::source_location where = std::source_location::current()) {
  return std::unexpected(PlatformError{std::move(text), where});
}

// The error's text form: what callers show or write.
inline const std::string& error_text(const PlatformError& error) { return error.text; }

// A longer form for diagnostics, with where the error was made.
std::string debug_description(const PlatformError& error);

}  // namespace hostkit
