// The page-load hook and the global shortcut handler it registers.
#pragma once

#include <span>
#include <string_view>

#include "hostkit/app.hpp"
#include "hostkit/shortcut.hpp"

namespace quorvane {

// Set once the first game server page has retitled the window and registered the
// shortcuts, whether that worked or not; never cleared. Event-loop thread only.
extern bool PAGE_SETUP_DONE;

void handle_page_load(const hostkit::PageView& view, const hostkit::PageLoadInfo& info);

// Registers the texts with handle_shortcut as the plugin "global-shortcut". A text that
// does not parse, or a refused registration, is written to standard error and the program
// goes on without the shortcuts.
void register_shortcuts(const hostkit::AppRef& app, std::span<const std::string_view> texts);

// F11 toggles full screen and Esc leaves it, both while window "main" is maximizable;
// Alt+A hides the window or brings it back. Released reports are ignored.
void handle_shortcut(const hostkit::AppRef& app, const hostkit::KeyChord& chord,
                     hostkit::KeyPhase phase);

}  // namespace quorvane
