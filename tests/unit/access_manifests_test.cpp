// ACCESS_MANIFESTS: the catalogue of commands, permissions and default sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/manifests.hpp"
#include "hostkit/access.hpp"

namespace {

// The manifests are built on the first call, and the same table is returned to every later test.
// C++ runs the initialisation of a function-local static only once, even across threads.
const hostkit::AccessManifests& manifests() {
  static const hostkit::AccessManifests table = quorvane::build_access_manifests();
  return table;
}

// at() throws for an unknown name, and GoogleTest reports that as a failure of the running test.
const hostkit::AccessManifest& manifest(const std::string& name) { return manifests().at(name); }

// Gives the identifier form of a command, such as "app-hide" for "app_hide".
std::string dashed(std::string command) {
  for (char& c : command) {
    if (c == '_') c = '-';
  }
  return command;
}

// The names come out in byte order of the keys. Every "core:" name therefore precedes "dialog",
// because 'c' sorts before 'd'.
TEST(AccessManifests, HoldFourteenManifestsInByteOrder) {
  std::vector<std::string> names;
  for (const auto& [name, _] : manifests()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "core:app", "core:event", "core:image", "core:menu", "core:path",
                       "core:resources", "core:tray", "core:webview", "core:window", "dialog",
                       "global-shortcut", "notification", "positioner", "shell"}));
}

// default_members counts the members of the default set. It can be smaller than the command count,
// as with 6 commands and 3 members for core:app, or zero, as for global-shortcut.
TEST(AccessManifests, HoldTheCommandsAndDefaultSetSizesOfEachGroup) {
  struct Case {
    std::string name;
    std::size_t commands;
    std::size_t default_members;
  };
  const Case cases[] = {
      {"core:app", 6, 3},    {"core:event", 4, 4},      {"core:image", 5, 5},
      {"core:menu", 22, 22}, {"core:path", 8, 8},       {"core:resources", 1, 1},
      {"core:tray", 11, 11}, {"core:webview", 12, 3},   {"core:window", 65, 23},
      {"dialog", 5, 5},      {"global-shortcut", 5, 0}, {"notification", 16, 16},
      {"positioner", 1, 1},  {"shell", 5, 1},
  };
  std::size_t permissions = 0;
  for (const auto& c : cases) {
    const auto& m = manifest(c.name);
    // Each command has exactly two permissions: an allow and a deny.
    EXPECT_EQ(m.permissions.size(), 2 * c.commands) << c.name;
    ASSERT_TRUE(m.default_set) << c.name;
    EXPECT_EQ(m.default_set->members.size(), c.default_members) << c.name;
    permissions += m.permissions.size();
  }
  // The fourteen manifests hold 332 permissions, which makes 166 commands, the count the grants
  // tests key on.
  EXPECT_EQ(permissions, 332u);
  EXPECT_EQ(permissions / 2, 166u);
}

// Iterating a manifest's permissions gives every allow permission in command order, then
// every deny permission in the same order, each built by the command rule.
TEST(AccessManifests, EveryCommandHasItsAllowThenItsDenyPermission) {
  // The checks run per manifest, so n below is that manifest's command count.
  for (const auto& [name, m] : manifests()) {
    std::vector<const hostkit::AccessPermission*> records;
    for (const auto& [key, permission] : m.permissions) {
      // A permission's map key must equal its identifier.
      EXPECT_EQ(key, permission.identifier) << name;
      records.push_back(&permission);
    }
    // In iteration order, the first half must be the allow permissions and the second half the
    // denies, paired by position.
    const std::size_t n = records.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
      const auto& allow = *records[i];
      const auto& deny = *records[n + i];
      // Each allow permission names exactly one command, and the deny at the same position must
      // mirror it.
      ASSERT_EQ(allow.allowed_commands.size(), 1u) << allow.identifier;
      const std::string command = allow.allowed_commands.front();
      // Commands must rise strictly from one allow to the next, which also rules out any command
      // appearing twice.
      if (i > 0) {
        EXPECT_LT(records[i - 1]->allowed_commands.front(), command) << name;
      }

      // An identifier is "allow-" or "deny-" plus the command, with its underscores turned into
      // dashes.
      EXPECT_EQ(allow.identifier, "allow-" + dashed(command));
      EXPECT_EQ(allow.description,
                "Enables the " + command + " command without any pre-configured scope.");
      // An allow names its command only in allowed_commands and a deny only in denied_commands.
      // This is how the grants tests tell the two apart.
      EXPECT_TRUE(allow.denied_commands.empty()) << allow.identifier;

      EXPECT_EQ(deny.identifier, "deny-" + dashed(command));
      EXPECT_EQ(deny.description,
                "Denies the " + command + " command without any pre-configured scope.");
      EXPECT_TRUE(deny.allowed_commands.empty()) << deny.identifier;
      EXPECT_EQ(deny.denied_commands, std::vector<std::string>{command}) << deny.identifier;

      // Neither kind carries scopes or target codes, and both stay at revision zero.
      for (const auto* p : {&allow, &deny}) {
        EXPECT_FALSE(p->allowed_scope) << p->identifier;
        EXPECT_FALSE(p->denied_scope) << p->identifier;
        EXPECT_FALSE(p->target_codes) << p->identifier;
        EXPECT_EQ(p->revision, 0u) << p->identifier;
      }
    }
  }
}

// A command with many underscores shows that each one becomes a dash in the identifier. The
// description and allowed_commands keep the underscored name.
TEST(AccessManifests, CommandRuleTurnsEveryUnderscoreIntoADash) {
  const auto& menu = manifest("core:menu").permissions;
  // at() fails the test if the identifier is missing, so the lookup itself checks the dash rule.
  const auto& allow = menu.at("allow-set-as-windows-menu-for-nsapp");
  EXPECT_EQ(allow.description,
            "Enables the set_as_windows_menu_for_nsapp command without any pre-configured scope.");
  EXPECT_EQ(allow.allowed_commands, std::vector<std::string>{"set_as_windows_menu_for_nsapp"});

  const auto& app = manifest("core:app").permissions;
  EXPECT_EQ(app.at("deny-app-hide").description,
            "Denies the app_hide command without any pre-configured scope.");
  // runtime_version becomes "allow-runtime-version", a key the grants tests give two pairs of
  // records.
  EXPECT_TRUE(app.contains("allow-runtime-version"));

  const auto& emit_to = manifest("core:event").permissions.at("deny-emit-to");
  EXPECT_TRUE(emit_to.allowed_commands.empty());
  EXPECT_EQ(emit_to.denied_commands, std::vector<std::string>{"emit_to"});
}

// Each manifest has exactly one set, named "default", whose members are allow permissions of that
// same manifest.
TEST(AccessManifests, DefaultSetsKeepTheirStoredOrderAndAllowOnly) {
  for (const auto& [name, m] : manifests()) {
    ASSERT_TRUE(m.default_set) << name;
    EXPECT_EQ(m.default_set->identifier, "default") << name;
    EXPECT_TRUE(m.other_sets.empty()) << name;
    for (const auto& member : m.default_set->members) {
      ASSERT_TRUE(m.permissions.contains(member)) << name << " " << member;
      // A member with an empty allowed_commands would be a deny permission.
      EXPECT_FALSE(m.permissions.at(member).allowed_commands.empty()) << name << " " << member;
    }
  }
  // Members keep the order they were stored in, not byte order, so "allow-version" comes before
  // "allow-name".
  EXPECT_EQ(manifest("core:app").default_set->members,
            (std::vector<std::string>{"allow-version", "allow-name", "allow-runtime-version"}));
  EXPECT_EQ(manifest("core:webview").default_set->members,
            (std::vector<std::string>{"allow-webview-position", "allow-webview-size",
                                      "allow-internal-toggle-devtools"}));
  EXPECT_EQ(manifest("dialog").default_set->members,
            (std::vector<std::string>{"allow-ask", "allow-confirm", "allow-message", "allow-save",
                                      "allow-open"}));
  // A default set can be present and still be empty.
  EXPECT_TRUE(manifest("global-shortcut").default_set->members.empty());
}

// The byte counts catch differences that text that looks equal could hide, such as trailing
// newlines. The dialog text, for one, ends in three.
TEST(AccessManifests, DefaultSetDescriptionsAreByteExact) {
  struct Case {
    std::string name;
    std::string description;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"core:window", "Default permissions for the plugin.", 35},
      {"dialog",
       "This permission set configures the types of dialogs\navailable from the dialog "
       "plugin.\n\n#### Granted Permissions\n\nAll dialog types are enabled.\n\n\n",
       145},
      {"global-shortcut",
       "No features are enabled by default, as we believe\nthe shortcuts can be inherently "
       "dangerous and it is\napplication specific if specific shortcuts should be\nregistered "
       "or unregistered.\n",
       183},
      {"notification",
       "This permission set configures which\nnotification features are by default "
       "exposed.\n\n#### Granted Permissions\n\nIt allows all notification related "
       "features.\n\n",
       156},
      {"positioner", "Allows the move_window command", 30},
      {"shell",
       "This permission set configures which\nshell functionality is exposed by default.\n\n#### "
       "Granted Permissions\n\nIt allows to use the `open` functionality without any "
       "specific\nscope pre-configured. It will allow opening `http(s)://`,\n`tel:` and "
       "`mailto:` links.\n",
       256},
  };
  for (const auto& c : cases) {
    const auto& description = manifest(c.name).default_set->description;
    EXPECT_EQ(description, c.description) << c.name;
    EXPECT_EQ(description.size(), c.bytes) << c.name;
  }
  // Every core manifest, whether listed above or not, shares the same default set description.
  for (const auto& [name, m] : manifests()) {
    if (name.starts_with("core:")) {
      EXPECT_EQ(m.default_set->description, "Default permissions for the plugin.") << name;
    }
  }
}

// has_value is compared with the name test, so any manifest other than shell that has a schema
// also fails.
TEST(AccessManifests, OnlyShellHasAScopeSchema) {
  for (const auto& [name, m] : manifests()) {
    EXPECT_EQ(m.scope_schema.has_value(), name == "shell") << name;
  }
}

// Lists an object's keys in the order items() gives them. A default nlohmann::json object keeps
// its keys sorted, which is why each expected list below is sorted.
std::vector<std::string> keys_of(const nlohmann::json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, _] : object.items()) keys.push_back(key);
  return keys;
}

// Each pointer names an object whose full key list must match, so an extra or missing key fails as
// well as a wrong value.
TEST(AccessManifests, ShellScopeSchemaDescribesOneAllowedCommand) {
  const nlohmann::json& schema = *manifest("shell").scope_schema;
  using Keys = std::vector<std::string>;
  struct Shape {
    std::string pointer;
    Keys keys;
  };
  const Shape shapes[] = {
      {"", {"$schema", "definitions", "description", "properties", "required", "title", "type"}},
      {"/definitions", {"ShellAllowedArg", "ShellAllowedArgs"}},
      {"/properties", {"args", "cmd", "name", "sidecar"}},
      {"/properties/args", {"allOf", "description"}},
      {"/properties/args/allOf/0", {"$ref"}},
      {"/properties/cmd", {"description", "type"}},
      {"/properties/name", {"description", "type"}},
      {"/properties/sidecar", {"description", "type"}},
      {"/definitions/ShellAllowedArgs", {"anyOf", "description"}},
      {"/definitions/ShellAllowedArgs/anyOf/0", {"description", "type"}},
      {"/definitions/ShellAllowedArgs/anyOf/1", {"description", "items", "type"}},
      {"/definitions/ShellAllowedArgs/anyOf/1/items", {"$ref"}},
      {"/definitions/ShellAllowedArg", {"anyOf", "description"}},
      {"/definitions/ShellAllowedArg/anyOf/0", {"description", "type"}},
      {"/definitions/ShellAllowedArg/anyOf/1",
       {"additionalProperties", "description", "properties", "required", "type"}},
      {"/definitions/ShellAllowedArg/anyOf/1/properties", {"raw", "validator"}},
      {"/definitions/ShellAllowedArg/anyOf/1/properties/raw", {"default", "description", "type"}},
      {"/definitions/ShellAllowedArg/anyOf/1/properties/validator", {"description", "type"}},
  };
  for (const auto& shape : shapes) {
    // The empty pointer names the root of the schema.
    const auto& object = schema.at(nlohmann::json::json_pointer(shape.pointer));
    // The object check comes first, so a pointer that lands on a scalar or an array fails before
    // its keys are compared.
    ASSERT_TRUE(object.is_object()) << shape.pointer;
    EXPECT_EQ(keys_of(object), shape.keys) << shape.pointer;
  }

  struct Value {
    std::string pointer;
    nlohmann::json value;
  };
  // Each value is compared as JSON, so strings, booleans and arrays must match in type as well as
  // content.
  const Value values[] = {
      {"/$schema", "http://json-schema.org/draft-07/schema#"},
      {"/description", "A command allowed to be executed by the webview API."},
      {"/required", {"args", "cmd", "name", "sidecar"}},
      {"/title", "Entry"},
      {"/type", "object"},
      {"/properties/args/allOf/0/$ref", "#/definitions/ShellAllowedArgs"},
      {"/properties/cmd/type", "string"},
      {"/properties/name/type", "string"},
      {"/properties/sidecar/type", "boolean"},
      {"/definitions/ShellAllowedArgs/anyOf/0/type", "boolean"},
      {"/definitions/ShellAllowedArgs/anyOf/1/type", "array"},
      {"/definitions/ShellAllowedArgs/anyOf/1/items/$ref", "#/definitions/ShellAllowedArg"},
      {"/definitions/ShellAllowedArg/anyOf/0/type", "string"},
      {"/definitions/ShellAllowedArg/anyOf/1/additionalProperties", false},
      {"/definitions/ShellAllowedArg/anyOf/1/required", nlohmann::json::array({"validator"})},
      {"/definitions/ShellAllowedArg/anyOf/1/type", "object"},
      {"/definitions/ShellAllowedArg/anyOf/1/properties/raw/default", false},
      {"/definitions/ShellAllowedArg/anyOf/1/properties/raw/type", "boolean"},
      {"/definitions/ShellAllowedArg/anyOf/1/properties/validator/type", "string"},
  };
  // The pointer strings are parsed at run time, and a malformed one throws and fails the test.
  for (const auto& v : values) {
    EXPECT_EQ(schema.at(nlohmann::json::json_pointer(v.pointer)), v.value) << v.pointer;
  }
  // Each anyOf has exactly two forms. An argument is a string or an object, and the argument list
  // is a boolean or an array.
  EXPECT_EQ(schema.at("/definitions/ShellAllowedArg/anyOf"_json_pointer).size(), 2u);
  EXPECT_EQ(schema.at("/definitions/ShellAllowedArgs/anyOf"_json_pointer).size(), 2u);
}

// Each pointer gets "/description" appended to it, so the table names the owning object rather
// than the text field.
TEST(AccessManifests, ShellScopeSchemaDescriptionsAreExact) {
  const nlohmann::json& schema = *manifest("shell").scope_schema;
  struct Description {
    std::string pointer;
    std::string text;
  };
  const Description descriptions[] = {
      {"/properties/args", "The allowed arguments for the command execution."},
      {"/properties/cmd",
       "The command name. It can start with a variable that resolves to a system base "
       "directory. The variables are: `$AUDIO`, `$CACHE`, `$CONFIG`, `$DATA`, `$LOCALDATA`, "
       "`$DESKTOP`, `$DOCUMENT`, `$DOWNLOAD`, `$EXE`, `$FONT`, `$HOME`, `$PICTURE`, `$PUBLIC`, "
       "`$RUNTIME`, `$TEMPLATE`, `$VIDEO`, `$RESOURCE`, `$APP`, `$LOG`, `$TEMP`, `$APPCONFIG`, "
       "`$APPDATA`, `$APPLOCALDATA`, `$APPCACHE`, `$APPLOG`."},
      {"/properties/name",
       "The name for this allowed shell command configuration.\n\nThis name will be used "
       "inside of the webview API to call this command along with any specified arguments."},
      {"/properties/sidecar", "If this command is a sidecar command."},
      {"/definitions/ShellAllowedArgs",
       "A set of command arguments allowed to be executed by the webview API.\n\nA value of "
       "`true` will allow any arguments to be passed to the command. `false` will disable all "
       "arguments. A list of [`ShellAllowedArg`] will set those arguments as the only valid "
       "arguments to be passed to the attached command configuration."},
      {"/definitions/ShellAllowedArgs/anyOf/0",
       "Use a simple boolean to allow all or disable all arguments to this command "
       "configuration."},
      {"/definitions/ShellAllowedArgs/anyOf/1",
       "A specific set of [`ShellAllowedArg`] that are valid to call for the command "
       "configuration."},
      {"/definitions/ShellAllowedArg",
       "A command argument allowed to be executed by the webview API."},
      {"/definitions/ShellAllowedArg/anyOf/0",
       "A non-configurable argument that is passed to the command in the order it was "
       "specified."},
      {"/definitions/ShellAllowedArg/anyOf/1",
       "A variable that is set while calling the command from the webview API."},
      {"/definitions/ShellAllowedArg/anyOf/1/properties/raw",
       "Marks the validator as a raw regex, meaning the plugin should not make any "
       "modification at runtime.\n\nThis means the regex will not match on the entire string "
       "by default, which might be exploited if your regex allow unexpected input to be "
       "considered valid. When using this option, make sure your regex is correct."},
  };
  for (const auto& d : descriptions) {
    EXPECT_EQ(schema.at(nlohmann::json::json_pointer(d.pointer + "/description")), d.text)
        << d.pointer;
  }

  // The validator's text ends in one more line: the link definition of "[regex]".
  const std::string validator = schema.at(
      "/definitions/ShellAllowedArg/anyOf/1/properties/validator/description"_json_pointer);
  // The body ends in a blank line. Each escaped backslash in the literal stands for a single
  // backslash in the text.
  const std::string body =
      "[regex] validator to require passed values to conform to an expected input.\n\nThis "
      "will require the argument value passed to this variable to match the `validator` "
      "regex before it will be executed.\n\nThe regex string is by default surrounded by "
      "`^...$` to match the full string. For example the `https?://\\w+` regex would be "
      "registered as `^https?://\\w+$`.\n\n";
  // The body is compared by prefix and the rest is checked separately, so the link's target is not
  // pinned down.
  ASSERT_TRUE(validator.starts_with(body));
  // What follows the body must be the link definition on a single line, with no newline, not even
  // at its end.
  const std::string link = validator.substr(body.size());
  EXPECT_TRUE(link.starts_with("[regex]: https://")) << link;
  EXPECT_EQ(link.find('\n'), std::string::npos) << link;
}

// With empty tables, the built-in manifests alone do not give the authority an application
// manifest.
TEST(AccessManifests, HoldNoApplicationManifest) {
  auto authority = hostkit::new_command_authority(quorvane::build_access_manifests(), {});
  EXPECT_FALSE(hostkit::has_application_manifest(*authority));
}

}  // namespace
