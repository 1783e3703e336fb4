#include "core/access/wildcard.hpp"

#include <cstddef>

#include "hostkit/access.hpp"

namespace hostkit::core {
namespace {

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The index after the UTF-8 character that starts at `at`.
std::size_t next_character(std::string_view text, std::size_t at) {
  ++at;
  while (at < text.size() && is_continuation_byte(text[at])) ++at;
  return at;
}

}  // namespace

bool wildcard_matches(std::string_view pattern, std::string_view text) {
  constexpr std::size_t none = std::string_view::npos;
  std::size_t p = 0;
  std::size_t t = 0;
  // Where to retry after the latest "*": the pattern after it, and the text it would
  // swallow up to. Only the latest star needs retrying, so this stays linear in practice.
  std::size_t star_resume = none;
  std::size_t text_resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_resume = ++p;
      text_resume = t;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      t = next_character(text, t);
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star_resume != none) {
      p = star_resume;
      text_resume = next_character(text, text_resume);
      t = text_resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace hostkit::core

namespace hostkit {

WildcardText::WildcardText(std::string text) : text_(std::move(text)) {
  std::size_t wild = text_.find_first_of("*?");
  if (wild == std::string::npos) {
    form_ = Form::literal;
  } else if (text_.find_first_not_of('*', wild) != std::string::npos) {
    form_ = Form::general;
  } else {
    // Only stars from the first wildcard on: whatever follows the literal matches.
    form_ = wild == 0 ? Form::anything : Form::prefix;
    literal_size_ = wild;
  }
}

bool WildcardText::matches_in_general(std::string_view subject) const {
  return core::wildcard_matches(text_, subject);
}

}  // namespace hostkit
