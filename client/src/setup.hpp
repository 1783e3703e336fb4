// The setup hook: runs once at start, on the event-loop thread.
#pragma once

#include "hostkit/app.hpp"

namespace quorvane {

hostkit::Result<void> handle_setup(const hostkit::AppRef& app);

}  // namespace quorvane
