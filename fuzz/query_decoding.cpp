// decode_query over arbitrary bytes: every pair is reached, and what comes out is text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "hostkit/query.hpp"

namespace {

// The parts a walk must yield, one pair each: the query split at "&", empty parts left out.
std::vector<std::string_view> non_empty_parts(std::string_view query) {
  std::vector<std::string_view> parts;
  while (true) {
    std::size_t amp = query.find('&');
    if (!query.substr(0, amp).empty()) parts.push_back(query.substr(0, amp));
    if (amp == std::string_view::npos) return parts;
    query.remove_prefix(amp + 1);
  }
}

// Text that decoding must hand back as it is: no escapes, no "+", already valid UTF-8.
bool is_plain(std::string_view component) {
  return component.find_first_of("%+") == std::string_view::npos && fuzz::is_valid_utf8(component);
}

void check_component(std::string_view raw, const std::string& decoded) {
  fuzz::require(fuzz::is_valid_utf8(decoded), "a decoded component is valid UTF-8");
  // Each input byte gives at most one U+FFFD (three bytes); escapes only shrink.
  fuzz::require(decoded.size() <= 3 * raw.size(), "a decoded component grows at most threefold");
  if (is_plain(raw)) fuzz::require(decoded == raw, "plain text decodes to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view query = fuzz::as_text(data, size);
  std::vector<std::string_view> parts = non_empty_parts(query);
  std::size_t index = 0;
  for (const hostkit::QueryPair& pair : hostkit::decode_query(query)) {
    fuzz::require(index < parts.size(), "one pair per non-empty part");
    std::string_view part = parts[index++];
    std::size_t equals = part.find('=');
    check_component(part.substr(0, equals), pair.key);
    if (equals == std::string_view::npos) {
      fuzz::require(pair.value.empty(), "a part without \"=\" has an empty value");
    } else {
      check_component(part.substr(equals + 1), pair.value);
    }
  }
  fuzz::require(index == parts.size(), "every non-empty part gives a pair");
  return 0;
}
