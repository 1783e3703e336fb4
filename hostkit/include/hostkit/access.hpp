// The access model of the command bridge: permission manifests, command grants and the
// authority that decides which calls pass.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace hostkit {

struct AccessManifest {};
using AccessManifests = std::map<std::string, AccessManifest>;

struct AccessTables {};

class CommandAuthority {
 public:
  CommandAuthority(AccessManifests manifests, AccessTables tables)
      : manifests_(std::move(manifests)), tables_(std::move(tables)) {}

 private:
  AccessManifests manifests_;
  AccessTables tables_;
};

std::shared_ptr<CommandAuthority> new_command_authority(AccessManifests manifests,
                                                        AccessTables tables);

}  // namespace hostkit
