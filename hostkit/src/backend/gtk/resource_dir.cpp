// The application's resources on the Linux desktop: share/<identifier> beside the bin folder
// of the program, as an install puts them.
#include <unistd.h>

#include <array>

#include "seam/images.hpp"

namespace hostkit::backend {

std::filesystem::path resource_dir(std::string_view identifier) {
  std::array<char, 4096> program{};
  ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size() - 1);
  if (length <= 0) return {};
  std::filesystem::path bin =
      std::filesystem::path(std::string(program.data(), static_cast<std::size_t>(length)))
          .parent_path();
  return bin.parent_path() / "share" / std::string(identifier);
}

}  // namespace hostkit::backend
