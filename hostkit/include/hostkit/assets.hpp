// The framework's asset interface: built-in page content served at the local address.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hostkit {

struct AssetHashes {
  // Content-security hashes of scripts that every page may run, e.g. "'sha256-…'".
  std::vector<std::string> global;
  // Further hashes per page path.
  std::map<std::string, std::vector<std::string>> per_page;
};

class Assets {
 public:
  virtual ~Assets() = default;
  // Called once when the application is built.
  virtual void setup() const = 0;
  // The decoded bytes of the asset stored under exactly this path, or nothing.
  virtual std::optional<std::vector<std::uint8_t>> get(std::string_view path) const = 0;
  // Visits every stored entry: its path and its stored (encoded) bytes.
  virtual void iterate(
      const std::function<void(std::string_view path, std::span<const std::uint8_t> stored)>& visit)
      const = 0;
  virtual AssetHashes hashes() const = 0;
};

}  // namespace hostkit
