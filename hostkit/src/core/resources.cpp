/*
 * Keeps a table from whole-number ids to page resources, each tagged with the web view that made
 * it, plus a per-view document counter. add hands out ids from a counter that only grows. find and
 * find_as refuse ids that belong to other views. close and close_all take entries out of the table
 * before calling released on them. page_resources finds or provides the one table as an
 * application service and, on first use, registers a hook so that a view's document going closes
 * all of that view's resources.
 */
#include "core/resources.hpp"

#include <fmt/format.h>

#include "core/documents.hpp"
#include "hostkit/window.hpp"

namespace hostkit::core {

ResourceId Resources::add(backend::WindowId owner, std::shared_ptr<Resource> resource) {
  // Ids start at 1 and are never handed out twice by one table, so a closed id stays "not found"
  // afterwards.
  ResourceId rid = next_id_++;
  entries_.emplace(rid, Entry{owner, std::move(resource)});
  return rid;
}

std::expected<std::shared_ptr<Resource>, std::string> Resources::find(backend::WindowId owner,
                                                                      ResourceId rid) const {
  auto found = entries_.find(rid);
  // Another view's id is answered as if it did not exist: a page learns nothing of others.
  if (found == entries_.end() || found->second.owner != owner) {
    return std::unexpected(fmt::format("resource {} not found", rid));
  }
  return found->second.resource;
}

std::string Resources::wrong_kind(ResourceId rid, const Resource& resource, std::string_view want) {
  // Picks "an" when the noun starts with a lower-case vowel: "image" gives "an image", "menu"
  // gives "a menu".
  auto article = [](std::string_view noun) {
    return std::string_view("aeiou").find(noun.front()) == std::string_view::npos ? "a" : "an";
  };
  return fmt::format("resource {} is {} {}, not {} {}", rid, article(resource.kind()),
                     resource.kind(), article(want), want);
}

std::expected<void, std::string> Resources::close(backend::WindowId owner, ResourceId rid) {
  auto found = find(owner, rid);
  if (!found) return std::unexpected(found.error());
  // The entry is erased before released runs, so the resource can no longer be found from inside
  // its own release.
  entries_.erase(rid);
  (*found)->released();
  return {};
}

void Resources::close_all(backend::WindowId owner) {
  // Bumped before anything is released, so any release already sees the new document number; a
  // view never seen reads 0 and becomes 1 here.
  ++documents_[owner];
  std::vector<std::shared_ptr<Resource>> gone;
  for (auto at = entries_.begin(); at != entries_.end();) {
    if (at->second.owner == owner) {
      gone.push_back(std::move(at->second.resource));
      at = entries_.erase(at);
    } else {
      ++at;
    }
  }
  // Released after the table is settled: a release may look resources up.
  for (const auto& resource : gone) resource->released();
}

std::uint64_t Resources::document_of(backend::WindowId owner) const {
  auto found = documents_.find(owner);
  return found == documents_.end() ? 0 : found->second;
}

std::size_t Resources::count(backend::WindowId owner) const {
  return static_cast<std::size_t>(std::ranges::count_if(
      entries_, [&](const auto& entry) { return entry.second.owner == owner; }));
}

Resources& page_resources(AppState& app) {
  struct Held {
    Resources resources;
    bool tied = false;
  };
  auto held = find_or_provide_service<Held>(app);
  if (!held->tied) {
    held->tied = true;
    // The hook holds only a weak pointer and does not keep the service alive; once the service is
    // gone the hook does nothing.
    add_document_gone_hook(app, [held = std::weak_ptr<Held>(held)](backend::WindowId view) {
      if (auto alive = held.lock()) alive->resources.close_all(view);
    });
  }
  return held->resources;
}

backend::WindowId calling_view(const PluginCommandCall& call) { return call.window.state()->id; }

}  // namespace hostkit::core
