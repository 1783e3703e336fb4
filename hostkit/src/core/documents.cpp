#include "core/documents.hpp"

#include <vector>

namespace hostkit::core {
namespace {

struct DocumentGoneHooks {
  std::mutex mutex;
  std::vector<DocumentGoneHook> hooks;
};

std::shared_ptr<DocumentGoneHooks> hooks_of(AppState& app) {
  return find_or_provide_service<DocumentGoneHooks>(app);
}

}  // namespace

void add_document_gone_hook(AppState& app, DocumentGoneHook hook) {
  auto hooks = hooks_of(app);
  std::lock_guard lock(hooks->mutex);
  hooks->hooks.push_back(std::move(hook));
}

void document_gone(AppState& app, backend::WindowId view) {
  auto hooks = hooks_of(app);
  std::vector<DocumentGoneHook> current;
  {
    std::lock_guard lock(hooks->mutex);
    current = hooks->hooks;
  }
  for (const DocumentGoneHook& hook : current) hook(view);
}

}  // namespace hostkit::core
