// The end of a web view's document. A navigation that commits a new document, a reload and
// the window's end all end the document before it; whatever a document registered through
// the bridge (resources, listeners, handlers) is tied to it here and goes with it.
#pragma once

#include <cstdint>
#include <functional>

#include "core/app_state.hpp"

namespace hostkit::core {

// Called on the loop thread with the web view (its window's id) whose document ended.
using DocumentGoneHook = std::function<void(backend::WindowId view)>;

// Hooks run in the order they were added, every time a document ends.
void add_document_gone_hook(AppState& app, DocumentGoneHook hook);

// The core reports the end from the started page-load report and from the window's end.
void document_gone(AppState& app, backend::WindowId view);

// How many documents of the view have ended so far: work begun for a document (a call whose
// payload is still being decoded) is dropped once this has grown since.
std::uint64_t ended_documents(AppState& app, backend::WindowId view);

}  // namespace hostkit::core
