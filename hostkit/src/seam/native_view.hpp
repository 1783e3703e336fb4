// The seam for the web engine's own controls of a view. Loop thread only.
#pragma once

#include "seam/backend.hpp"

namespace hostkit::backend {

// Succeeds when the view's engine offers a mute switch; otherwise the error says why not.
Result<void> mute_control(WindowId view);
Result<void> set_view_muted(WindowId view, bool muted);

}  // namespace hostkit::backend
