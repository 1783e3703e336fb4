#include "hostkit/error.hpp"

#include <format>

namespace hostkit {

std::string debug_description(const PlatformError& error) {
  return std::format("PlatformError {{ text: \"{}\", at: {}:{}:{} }}", error.text,
                     error.where.file_name(), error.where.line(), error.where.column());
}

}  // namespace hostkit
