// The one matcher behind label patterns and URL-pattern components.
#pragma once

#include <string_view>

namespace hostkit::core {

// Whether all of `text` matches `pattern`, in which "*" matches any run of characters,
// "?" exactly one UTF-8 character, and every other byte itself.
bool wildcard_matches(std::string_view pattern, std::string_view text);

}  // namespace hostkit::core
