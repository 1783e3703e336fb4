// Reading a file that a page names, from inside one folder only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace hostkit::core {

// The bytes of the regular file at `requested` (relative to the folder, or absolute inside
// it), at most max_bytes of them. Refused: "..", absolute paths elsewhere, and paths whose
// symbolic links lead out of the folder, also when a link changes while the file is opened.
std::expected<std::vector<std::uint8_t>, std::string> read_file_inside(
    const std::filesystem::path& folder, std::string_view requested, std::size_t max_bytes);

}  // namespace hostkit::core
