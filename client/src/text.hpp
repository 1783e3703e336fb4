// Small text helpers of the client.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// The text with every occurrence of `from` replaced by `to`, left to right; a replacement is
// never searched again.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

}  // namespace quorvane
