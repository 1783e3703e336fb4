/*
 * Formats a PlatformError for debugging as its text plus the file, line and column where it was
 * raised.
 */
#include "hostkit/error.hpp"

#include <fmt/format.h>

namespace hostkit {

std::string debug_description(const PlatformError& error) {
  return fmt::format("PlatformError {{ text: \"{}\", at: {}:{}:{} }}", error.text,
                     error.where.file_name(), error.where.line(), error.where.column());
}

}  // namespace hostkit
