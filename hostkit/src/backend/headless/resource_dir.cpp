// The headless resource folder: whatever the test names.
#include <mutex>

#include "hostkit_headless/resources.hpp"
#include "seam/images.hpp"

namespace hostkit {
namespace {

std::mutex dir_mutex;
std::filesystem::path dir;

}  // namespace

void headless::set_resource_dir(std::filesystem::path folder) {
  std::lock_guard lock(dir_mutex);
  dir = std::move(folder);
}

std::filesystem::path backend::resource_dir(std::string_view) {
  std::lock_guard lock(dir_mutex);
  return dir;
}

}  // namespace hostkit
