// ACCESS_MANIFESTS: the catalogue of the native commands page scripts can address.
#pragma once

#include "hostkit/access.hpp"

namespace quorvane {

// Builds the table from compiled-in texts: 14 manifests, 166 commands, 332 permissions.
hostkit::AccessManifests build_access_manifests();

}  // namespace quorvane
