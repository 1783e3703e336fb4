// Steps of the access rule that name the caller: its address, and whether it is local.
#include <algorithm>

#include "hostkit/access.hpp"

namespace hostkit {
namespace {

// The domain under which custom protocols serve their pages: the local host without its
// first label ("hostkit.localhost" gives "localhost"), or the whole host when it has one.
std::string_view custom_protocol_domain(std::string_view local_host) {
  auto dot = local_host.find('.');
  return dot == std::string_view::npos ? local_host : local_host.substr(dot + 1);
}

}  // namespace

std::expected<Url, std::string> caller_address_from_origin_header(
    std::optional<std::string_view> origin_header) {
  if (!origin_header) return std::unexpected("missing Origin header");
  auto address = parse_url(*origin_header);
  if (!address) return std::unexpected("Origin header is not a valid URL");
  return *std::move(address);
}

std::expected<Url, std::string> caller_address_from_document(std::string_view document_address) {
  auto address = parse_url(document_address);
  if (!address) return std::unexpected("document address is not a valid URL");
  return *std::move(address);
}

CallerOrigin caller_origin(Url address, const LocalContent& local) {
  if (address.scheme() == local.address.scheme()) {
    std::string_view host = address.host();
    if (host == local.address.host()) return LocalCaller{};
    // Only "<protocol>.<domain>" counts: a bare first-label test would make any host
    // that starts with a protocol's name, on any domain, local.
    auto dot = host.find('.');
    if (dot != std::string_view::npos &&
        host.substr(dot + 1) == custom_protocol_domain(local.address.host()) &&
        std::ranges::find(local.custom_protocols, host.substr(0, dot)) !=
            local.custom_protocols.end()) {
      return LocalCaller{};
    }
  }
  return RemoteCaller{std::move(address)};
}

}  // namespace hostkit
