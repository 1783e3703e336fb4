// The access rule on the client's real tables: one resolution per bridge call, and the
// tables built once at start-up.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "access/grants.hpp"
#include "access/manifests.hpp"
#include "build_config.hpp"
#include "hostkit/access.hpp"

namespace {

constexpr std::string_view MAIN_WINDOW = "main";
// Granted for window "main" from built-in pages and the maker's HTTPS pages.
constexpr std::string_view GRANTED_KEY = "plugin:window|inner_size";
// In the manifests, but with no grant: refused for every caller.
constexpr std::string_view UNGRANTED_KEY = "plugin:shell|execute";

std::shared_ptr<hostkit::CommandAuthority> start_up_authority() {
  auto grants = quorvane::build_command_grants(quorvane::build::MAKER_HOST);
  if (!grants) std::abort();  // the client's own tables always compile; its tests say so
  return hostkit::new_command_authority(quorvane::build_access_manifests(),
                                        quorvane::form_access_tables(*std::move(grants)));
}

hostkit::CallerOrigin remote_caller(std::string_view address) {
  auto url = hostkit::parse_url(address);
  if (!url) std::abort();
  return hostkit::RemoteCaller{*std::move(url)};
}

hostkit::CallerOrigin host_page() {
  return remote_caller(std::string("https://") + quorvane::build::MAKER_HOST +
                       "/qvrn/game.php?server=3");
}

void resolve(benchmark::State& state, std::string_view key, const hostkit::CallerOrigin& caller,
             bool passes) {
  auto authority = start_up_authority();
  if ((hostkit::resolve_command_access(*authority, key, MAIN_WINDOW, MAIN_WINDOW, caller) !=
       nullptr) != passes) {
    state.SkipWithError("the tables decide this call differently");
    return;
  }
  for (auto _ : state) {
    auto grants =
        hostkit::resolve_command_access(*authority, key, MAIN_WINDOW, MAIN_WINDOW, caller);
    benchmark::DoNotOptimize(grants);
  }
}

void BM_ResolveGrantedKeyFromHost(benchmark::State& state) {
  resolve(state, GRANTED_KEY, host_page(), true);
}
BENCHMARK(BM_ResolveGrantedKeyFromHost);

void BM_ResolveUngrantedKeyFromHost(benchmark::State& state) {
  resolve(state, UNGRANTED_KEY, host_page(), false);
}
BENCHMARK(BM_ResolveUngrantedKeyFromHost);

// Every record of the key is tried and none fits.
void BM_ResolveGrantedKeyFromOtherHost(benchmark::State& state) {
  resolve(state, GRANTED_KEY, remote_caller("https://evil.test/qvrn/game.php"), false);
}
BENCHMARK(BM_ResolveGrantedKeyFromOtherHost);

void BM_ResolveGrantedKeyFromLocalCaller(benchmark::State& state) {
  resolve(state, GRANTED_KEY, hostkit::LocalCaller{}, true);
}
BENCHMARK(BM_ResolveGrantedKeyFromLocalCaller);

// What the client does once before its window opens.
void BM_BuildStartUpTables(benchmark::State& state) {
  for (auto _ : state) {
    auto authority = start_up_authority();
    benchmark::DoNotOptimize(authority);
  }
}
BENCHMARK(BM_BuildStartUpTables)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
