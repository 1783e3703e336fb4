// BUILT_IN_ASSETS: the built-in start page, compiled in from the front-end directory
// ("../src") when the program is built (cmake/assets.cmake generates its definition).
#pragma once

#include <memory>

#include "hostkit/assets.hpp"
#include "hostkit/built_in_assets.hpp"

namespace quorvane {

extern const hostkit::BuiltInAssets BUILT_IN_ASSETS;

// BUILT_IN_ASSETS behind the asset interface, as the BuiltInContext holds it. The table is
// static, so the handle owns nothing.
inline std::shared_ptr<const hostkit::Assets> make_built_in_assets() {
  return std::shared_ptr<const hostkit::Assets>(std::shared_ptr<const void>(), &BUILT_IN_ASSETS);
}

}  // namespace quorvane
