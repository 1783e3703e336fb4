// Assets compiled into the program: the table that hostkit's embed_assets tool generates
// from a front-end directory, behind the framework's asset interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "hostkit/assets.hpp"

namespace hostkit {

struct BuiltInAsset {
  // "/" and the file's path inside the front-end directory.
  std::string_view path;
  // One complete Brotli stream of the file.
  std::span<const std::uint8_t> stored;
  std::size_t decoded_size = 0;
};

// The table and its bytes stay where the build put them, in read-only data; nothing is
// copied, and get decodes an entry each time it is asked for.
class BuiltInAssets final : public Assets {
 public:
  // script_hashes: the content-security hashes of the table's scripts ("'sha256-…'").
  constexpr BuiltInAssets(std::span<const BuiltInAsset> entries,
                          std::span<const std::string_view> script_hashes) noexcept
      : entries_(entries), script_hashes_(script_hashes) {}

  void setup() const override;
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const override;
  void iterate(
      const std::function<void(std::string_view path, std::span<const std::uint8_t> stored)>& visit)
      const override;
  // The script hashes as the global list; no page has hashes of its own.
  AssetHashes hashes() const override;

 private:
  std::span<const BuiltInAsset> entries_;
  std::span<const std::string_view> script_hashes_;
};

}  // namespace hostkit
