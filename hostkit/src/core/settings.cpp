/*
 * Turns a start URL into its text, and parses and prints versions of the form major.minor.patch
 * with optional "-pre-release" and "+build" parts. parse_version first peels off the build at the
 * first '+', then the pre-release at the first '-' of what is left. It then reads exactly three
 * dot-separated numbers through parse_version_number. version_text joins the parts back in the
 * same order.
 */
#include "hostkit/settings.hpp"

#include <fmt/format.h>
#include <charconv>

namespace hostkit {

std::string start_url_text(const StartUrl& start) {
  if (const auto* external = std::get_if<ExternalUrl>(&start)) return external->url.text();
  return std::get<BuiltInPath>(start).path;
}

namespace {

// One numeric identifier of a version: digits only, no leading zero.
Result<std::uint64_t> parse_version_number(std::string_view part, std::string_view whole) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  // Rejects empty parts, signs and other non-digits, values too large for 64 bits, and leading
  // zeros such as "01"; a lone "0" passes.
  if (part.empty() || error != std::errc() || end != part.data() + part.size() ||
      (part.size() > 1 && part.front() == '0')) {
    return platform_error(fmt::format("invalid version \"{}\"", whole));
  }
  return value;
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
  Version version;
  std::string_view core = text;
  // The build is split off first, so "1.2.3+a-b" has build "a-b" and no pre-release, while
  // "1.2.3-rc.1+x" gives pre-release "rc.1" and build "x".
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    version.build = std::string(core.substr(plus + 1));
    core = core.substr(0, plus);
    if (version.build.empty()) return platform_error(fmt::format("invalid version \"{}\"", text));
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
    if (version.pre_release.empty()) {
      return platform_error(fmt::format("invalid version \"{}\"", text));
    }
  }
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    auto dot = core.find('.');
    bool last = i == 2;
    if (last != (dot == std::string_view::npos)) {
      return platform_error(fmt::format("invalid version \"{}\"", text));
    }
    auto number = parse_version_number(core.substr(0, dot), text);
    if (!number) return std::unexpected(number.error());
    *fields[i] = *number;
    core = last ? std::string_view() : core.substr(dot + 1);
  }
  return version;
}

std::string version_text(const Version& version) {
  std::string text = fmt::format("{}.{}.{}", version.major, version.minor, version.patch);
  if (!version.pre_release.empty()) text += "-" + version.pre_release;
  if (!version.build.empty()) text += "+" + version.build;
  return text;
}

}  // namespace hostkit
