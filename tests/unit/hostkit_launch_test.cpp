// Starting programs: the headless launcher records, the POSIX one really starts them.
#include "hostkit/launch.hpp"

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "backend/gtk/spawn.hpp"
#include "hostkit_headless/desktop.hpp"
#include "hostkit_headless/launches.hpp"

namespace {

namespace headless = hostkit::headless;
using namespace std::chrono_literals;

// The headless launcher records each program with its arguments; BROWSER_OPENER is recorded as
// "xdg-open". After fail, a launch returns the given text and is not recorded, so the count stays
// 2.
TEST(HeadlessLaunch, RecordsEachLaunchAndCanFail) {
  headless::reset();
  ASSERT_TRUE(hostkit::launch_program(hostkit::BROWSER_OPENER, {"https://a.example/"}));
  ASSERT_TRUE(hostkit::launch_program("tool", {"one", "two"}));
  EXPECT_EQ(headless::launched_programs(),
            (std::vector<headless::LaunchedProgram>{{"xdg-open", {"https://a.example/"}},
                                                    {"tool", {"one", "two"}}}));

  headless::fail("launch_program", "no such program");
  auto failed = hostkit::launch_program("tool", {});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().text, "no such program");
  EXPECT_EQ(headless::launched_programs().size(), 2u);
}

// The children of this process as (pid, state) from /proc.
std::vector<std::pair<int, char>> own_children() {
  std::vector<std::pair<int, char>> children;
  // Every /proc entry is scanned. Entries without a readable stat fail the getline and are
  // skipped.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid …"; the name may hold blanks, so read after its last ")".
    auto close = line.rfind(')');
    // The state sits two past the ")" and ppid starts four past it. For "42 (a b) S 7", close is
    // 7, the state 'S' is at 9 and ppid 7 starts at 11.
    if (close == std::string::npos || close + 4 > line.size()) continue;
    char state = line[close + 2];
    // atoi on the whole line reads the leading pid.
    int parent = std::atoi(line.c_str() + close + 4);
    if (parent == ::getpid()) children.emplace_back(std::atoi(line.c_str()), state);
  }
  return children;
}

// Polls every 10 ms: it returns true once no child is listed and false after the deadline.
bool no_children_within(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!own_children().empty()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(PosixSpawn, PassesEachArgumentAsItIsWithoutAShell) {
  // The test starts with no children, so the checks below see only the processes this test starts.
  ASSERT_TRUE(no_children_within(5s));
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "spawn-args";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The name holds a blank, ';', '$(...)' and '*', which a shell would split, run or expand. One
  // file with exactly this name shows that touch got it as a single argument.
  std::string odd = (dir / "a b;touch c$(touch d)*").string();

  ASSERT_TRUE(hostkit::gtk::spawn_detached("touch", {odd}).has_value());
  // Waits for touch to exit before the folder is listed.
  ASSERT_TRUE(no_children_within(5s));
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    made.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(made, std::vector<std::string>{"a b;touch c$(touch d)*"});
}

TEST(PosixSpawn, ReturnsAtOnceAndTheExitIsCollected) {
  ASSERT_TRUE(no_children_within(5s));
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(hostkit::gtk::spawn_detached("sleep", {"0.5"}).has_value());
  // sleep runs for 0.5 s, so returning within 400 ms shows spawn_detached did not wait for it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 400ms);  // nobody waits for it
  auto children = own_children();
  ASSERT_EQ(children.size(), 1u);
  // 'Z' is the zombie state in /proc stat.
  EXPECT_NE(children[0].second, 'Z');
  // Gone from the process table, not left as a zombie.
  EXPECT_TRUE(no_children_within(5s));
}

TEST(PosixSpawn, AProgramThatCannotStartIsAnError) {
  auto failed = hostkit::gtk::spawn_detached("no-such-program-anywhere", {"x"});
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().text.find("no-such-program-anywhere"), std::string::npos);
  // A program that fails to start leaves no child behind.
  EXPECT_TRUE(no_children_within(1s));
}

}  // namespace
