// One call of the command bridge as a command handler sees it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostkit {

// The arguments of a call: a JSON value, or raw bytes when the page sent a binary payload.
using CommandPayload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// What goes back to the page: a value, or an error text.
using CommandAnswer = std::expected<nlohmann::json, std::string>;

// The reply channel takes exactly one answer; later ones are ignored.
class CommandReply {
 public:
  explicit CommandReply(std::function<void(CommandAnswer)> deliver);
  void send(CommandAnswer answer) const;
  bool answered() const;

 private:
  struct Channel;
  std::shared_ptr<Channel> channel_;
};

class CommandCall {
 public:
  CommandCall(std::string name, CommandPayload args, CommandReply reply)
      : name_(std::move(name)), args_(std::move(args)), reply_(std::move(reply)) {}

  const std::string& name() const { return name_; }
  const CommandPayload& args() const { return args_; }
  const CommandReply& reply() const { return reply_; }

 private:
  std::string name_;
  CommandPayload args_;
  CommandReply reply_;
};

using CommandHandler = std::function<bool(CommandCall)>;

}  // namespace hostkit
