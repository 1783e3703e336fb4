/*
 * Keeps, for each application, the hooks to run when a view's document ends, plus a count of ended
 * documents per view. All of this state sits behind one mutex. document_gone bumps the count and
 * copies the hook list under the lock, then calls the hooks outside it, so a hook may add hooks or
 * read counts.
 */
#include "core/documents.hpp"

#include <map>
#include <vector>

namespace hostkit::core {
namespace {

struct DocumentGoneHooks {
  std::mutex mutex;
  std::vector<DocumentGoneHook> hooks;
  std::map<backend::WindowId, std::uint64_t> ended;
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
    ++hooks->ended[view];
    current = hooks->hooks;
  }
  for (const DocumentGoneHook& hook : current) hook(view);
}

std::uint64_t ended_documents(AppState& app, backend::WindowId view) {
  auto hooks = hooks_of(app);
  std::lock_guard lock(hooks->mutex);
  auto found = hooks->ended.find(view);
  // A view with no ended document counts as 0.
  return found == hooks->ended.end() ? 0 : found->second;
}

}  // namespace hostkit::core
