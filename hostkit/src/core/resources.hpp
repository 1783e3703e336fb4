// Page resources: the images, menus, menu items and tray icons a page makes through the
// framework's command groups, named to the page by whole-number ids. Each belongs to the
// web view that made it; only that view reaches it, and it goes when the view's document
// goes. Loop thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_state.hpp"
#include "hostkit/command.hpp"
#include "hostkit/plugin.hpp"

namespace hostkit::core {

using ResourceId = std::uint64_t;

struct Resource {
  virtual ~Resource() = default;
  // What the page calls it in errors: "image", "menu", "tray icon", ….
  virtual std::string_view kind() const = 0;
  // The page released the id (or its document went): undo what is visible of it.
  virtual void released() {}
};

class Resources {
 public:
  ResourceId add(backend::WindowId owner, std::shared_ptr<Resource> resource);
  // The resource under the id, when the view owns it; "resource <id> not found" otherwise.
  std::expected<std::shared_ptr<Resource>, std::string> find(backend::WindowId owner,
                                                             ResourceId rid) const;
  template <class T>
  std::expected<std::shared_ptr<T>, std::string> find_as(backend::WindowId owner,
                                                         ResourceId rid) const {
    auto found = find(owner, rid);
    if (!found) return std::unexpected(found.error());
    auto typed = std::dynamic_pointer_cast<T>(*found);
    if (!typed) return std::unexpected(wrong_kind(rid, **found, T::KIND));
    return typed;
  }
  std::expected<void, std::string> close(backend::WindowId owner, ResourceId rid);
  // Releases every resource of the view; its document has gone.
  void close_all(backend::WindowId owner);
  // Grows each time the view's document goes, so that work begun for one document (an
  // image decoded off the loop) is not handed to the next.
  std::uint64_t document_of(backend::WindowId owner) const;
  std::size_t count(backend::WindowId owner) const;

 private:
  static std::string wrong_kind(ResourceId rid, const Resource& resource, std::string_view want);

  struct Entry {
    backend::WindowId owner = 0;
    std::shared_ptr<Resource> resource;
  };
  std::map<ResourceId, Entry> entries_;
  std::map<backend::WindowId, std::uint64_t> documents_;
  ResourceId next_id_ = 1;
};

// The application's resources; the first use ties them to the end of documents.
Resources& page_resources(AppState& app);

// The view of the calling page.
backend::WindowId calling_view(const PluginCommandCall& call);

// The resource named by the whole-number argument `key` of the call.
template <class T>
std::expected<std::shared_ptr<T>, std::string> resource_arg(const PluginCommandCall& call,
                                                            std::string_view key = "rid");

}  // namespace hostkit::core

#include "core/resources_inl.hpp"
