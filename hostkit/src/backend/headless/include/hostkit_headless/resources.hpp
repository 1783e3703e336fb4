// Test API of the headless backend: the application's resource folder.
#pragma once

#include <filesystem>

namespace hostkit::headless {

// The folder pages may read images from; empty (the start) means the application has none.
void set_resource_dir(std::filesystem::path dir);

}  // namespace hostkit::headless
