// The framework command group "path": text operations on file paths and the usual base
// folders. Nothing here touches the file system.
#include <glib.h>

#include <filesystem>
#include <map>

#include "core/bridge.hpp"
#include "core/command_json.hpp"
#include "core/commands/command_groups.hpp"

namespace hostkit::core {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads the key as a JSON list of strings. An error from json_arg is passed on unchanged, the
// first item that is not a string fails the whole list, and an empty list gives an empty vector.
std::expected<std::vector<std::string>, std::string> texts_arg(const CommandPayload& args,
                                                               std::string_view key) {
  auto value = json_arg(args, key);
  if (!value) return std::unexpected(value.error());
  if (!value->is_array()) return std::unexpected("key " + std::string(key) + " must be a list");
  std::vector<std::string> texts;
  for (const json& item : *value) {
    if (!item.is_string()) return std::unexpected("key " + std::string(key) + " must hold strings");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

// Normalizes the path lexically and drops a trailing slash from anything longer than the root. For
// example, "a/b/../c/" normalizes to "a/c/" and is returned as "a/c", while "/" stays "/". An
// empty result becomes ".".
std::string normal_text(const fs::path& path) {
  std::string text = path.lexically_normal().string();
  if (text.size() > 1 && text.ends_with('/')) text.pop_back();
  return text.empty() ? "." : text;
}

// Gives the base folder with the application's identifier appended as one more path component.
std::string app_folder(const std::string& base, const AppRef& app) {
  return (fs::path(base) / app_settings(app).identifier).string();
}

// The base folders a page may ask for, by name.
std::expected<std::string, std::string> base_directory(std::string_view name, const AppRef& app) {
  using Lookup = std::function<std::string(const AppRef&)>;
  // Builds a lookup for one GLib user special folder. A null answer, meaning the folder is not
  // configured, becomes an empty string, which base_directory below reports as not set.
  auto special = [](GUserDirectory which) {
    return [which](const AppRef&) {
      const char* dir = g_get_user_special_dir(which);
      return dir != nullptr ? std::string(dir) : std::string();
    };
  };
  // The map is built once. std::less<> lets find take the string_view name without building a
  // string. "data" and "local_data" give the same folder, and so do "app_data" and
  // "app_local_data".
  static const std::map<std::string, Lookup, std::less<>> folders{
      {"home", [](const AppRef&) { return std::string(g_get_home_dir()); }},
      {"temp", [](const AppRef&) { return std::string(g_get_tmp_dir()); }},
      {"cache", [](const AppRef&) { return std::string(g_get_user_cache_dir()); }},
      {"config", [](const AppRef&) { return std::string(g_get_user_config_dir()); }},
      {"data", [](const AppRef&) { return std::string(g_get_user_data_dir()); }},
      {"local_data", [](const AppRef&) { return std::string(g_get_user_data_dir()); }},
      {"app_cache", [](const AppRef& a) { return app_folder(g_get_user_cache_dir(), a); }},
      {"app_config", [](const AppRef& a) { return app_folder(g_get_user_config_dir(), a); }},
      {"app_data", [](const AppRef& a) { return app_folder(g_get_user_data_dir(), a); }},
      {"app_local_data", [](const AppRef& a) { return app_folder(g_get_user_data_dir(), a); }},
      {"desktop", special(G_USER_DIRECTORY_DESKTOP)},
      {"document", special(G_USER_DIRECTORY_DOCUMENTS)},
      {"download", special(G_USER_DIRECTORY_DOWNLOAD)},
      {"audio", special(G_USER_DIRECTORY_MUSIC)},
      {"picture", special(G_USER_DIRECTORY_PICTURES)},
      {"public", special(G_USER_DIRECTORY_PUBLIC_SHARE)},
      {"template", special(G_USER_DIRECTORY_TEMPLATES)},
      {"video", special(G_USER_DIRECTORY_VIDEOS)},
  };
  auto found = folders.find(name);
  if (found == folders.end()) return std::unexpected("unknown base directory " + std::string(name));
  std::string folder = found->second(app);
  if (folder.empty()) return std::unexpected("the folder " + std::string(name) + " is not set");
  return folder;
}

CommandAnswer answer(const PluginCommandCall& call) {
  const std::string& command = call.command;
  // "join" starts from an empty path and "resolve" from the process's current directory.
  // operator/= replaces everything before an absolute part, so resolving ["a", "/b", "c"] gives
  // "/b/c". Joining an empty list leaves the path empty, which normal_text turns into ".".
  if (command == "join" || command == "resolve") {
    auto parts = texts_arg(call.args, "paths");
    if (!parts) return std::unexpected(parts.error());
    fs::path joined = command == "resolve" ? fs::current_path() : fs::path();
    for (const std::string& part : *parts) joined /= part;
    return json(normal_text(joined));
  }
  if (command == "resolve_directory") {
    auto name = text_arg(call.args, "directory");
    if (!name) return std::unexpected(name.error());
    auto base = base_directory(*name, call.app);
    if (!base) return std::unexpected(base.error());
    auto below = text_arg(call.args, "path");
    // The "path" key is optional here. When it cannot be read, the base folder alone is returned.
    return json(normal_text(below ? fs::path(*base) / *below : fs::path(*base)));
  }
  // Every remaining command, including the basename fallback at the end, needs a "path" string.
  auto text = text_arg(call.args, "path");
  if (!text) return std::unexpected(text.error());
  fs::path path(*text);
  if (command == "normalize") return json(normal_text(path));
  if (command == "is_absolute") return json(path.is_absolute());
  if (command == "dirname") {
    // The parent is taken after normalizing, so "a/b/" gives "a" rather than "a/b". A bare name
    // such as "file" has an empty parent, which is answered as ".".
    fs::path parent = fs::path(normal_text(path)).parent_path();
    return json(parent.empty() ? std::string(".") : parent.string());
  }
  std::string name = fs::path(normal_text(path)).filename().string();
  if (command == "extname") {
    // Only the last extension counts. "archive.tar.gz" gives "gz" after the dot is cut off. A name
    // like ".bashrc" or "README" has no extension, and that is reported as an error.
    std::string extension = fs::path(name).extension().string();
    if (extension.empty()) return std::unexpected("the path has no extension");
    return json(extension.substr(1));
  }
  // basename, without a given ending when the name has it
  if (auto ending = text_arg(call.args, "ext"); ending && name.ends_with(*ending)) {
    name.resize(name.size() - ending->size());
  }
  return json(name);
}

// This list must name exactly the commands answer handles. Any other name falls through answer to
// the basename branch.
bool is_path_command(std::string_view command) {
  static constexpr std::string_view commands[] = {
      "basename", "dirname",   "extname", "is_absolute",
      "join",     "normalize", "resolve", "resolve_directory"};
  return std::ranges::find(commands, command) != std::end(commands);
}

}  // namespace

// Returning false lets another group take the command. Returning true means a reply was sent.
AppPlugin path_command_group() {
  return AppPlugin{
      .name = "path",
      .on_command =
          [](PluginCommandCall& call) {
            if (!is_path_command(call.command)) return false;
            call.reply.send(answer(call));
            return true;
          },
  };
}

}  // namespace hostkit::core
