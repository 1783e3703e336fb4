#include <fmt/format.h>

#include "hostkit/access.hpp"

namespace hostkit {
namespace {

// Characters of the richer glob syntaxes (classes, alternatives, escapes): a pattern that
// uses them would mean something else here, so it does not compile.
constexpr std::string_view RESERVED_CHARACTERS = "[]{}\\";

}  // namespace

Result<LabelPattern> compile_label_pattern(std::string_view text) {
  if (auto at = text.find_first_of(RESERVED_CHARACTERS); at != std::string_view::npos) {
    return platform_error(
        fmt::format("invalid label pattern \"{}\": \"{}\" is not supported", text, text[at]));
  }
  LabelPattern pattern;
  pattern.text_ = WildcardText(std::string(text));
  return pattern;
}

bool label_pattern_matches(const LabelPattern& pattern, std::string_view label) {
  return pattern.text_.matches(label);
}

}  // namespace hostkit
