// The one matcher behind label patterns and URL-pattern components.
#pragma once

#include <string_view>

namespace hostkit::core {

// Whether all of `text` matches `pattern`, in which "*" matches any run of characters,
// "?" exactly one UTF-8 character, and every other byte itself. WildcardText
// (hostkit/access.hpp) matches the usual forms of pattern without this walk, and agrees
// with it.
bool wildcard_matches(std::string_view pattern, std::string_view text);

}  // namespace hostkit::core
