// The page-load hook and the global shortcut handler it registers.
#pragma once

#include "hostkit/app.hpp"

namespace quorvane {

void handle_page_load(const hostkit::PageView& view, const hostkit::PageLoadInfo& info);

}  // namespace quorvane
