// The gtk backend's portal client of system-wide shortcuts, against the fake desktop portal
// of tests/fixtures on a private session bus of the test's own. Presses go up the seam into
// hostkit's core, which the headless backend runs here with the client's game window.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "case_names.hpp"
#include "client_app.hpp"
#include "hostkit_headless/desktop.hpp"
#include "portal_shortcuts.hpp"

namespace {

namespace headless = hostkit::headless;
namespace portal = hostkit::gtk::portal;
using test::chord;
using namespace std::chrono_literals;

constexpr std::string_view GAME_PAGE = "https://s1.game.test/play.php?is_client=1&domain=s1";

// Runs the loop's GLib context until the condition holds; false after the time limit.
bool pump_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A child process whose standard output is read into lines; ended by its PID.
class Child {
 public:
  explicit Child(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    int out = -1;
    GError* error = nullptr;
    if (!g_spawn_async_with_pipes(
            nullptr, args.data(), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH), nullptr,
            nullptr, &pid_, &in_, &out, nullptr, &error)) {
      std::string text = error->message;
      g_error_free(error);
      throw std::runtime_error("cannot start " + argv[0] + ": " + text);
    }
    reader_ = std::thread([this, out] {
      std::string line;
      char byte = 0;
      while (::read(out, &byte, 1) == 1) {
        if (byte != '\n') {
          line += byte;
          continue;
        }
        std::lock_guard lock(mutex_);
        lines_.push_back(std::exchange(line, {}));
      }
      ::close(out);
    });
  }
  ~Child() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::close(in_);
    reader_.join();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void send(const std::string& line) {
    std::string text = line + "\n";
    ASSERT_EQ(::write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

  // The first line from `from` on that holds the text; the loop's context runs meanwhile.
  std::optional<std::string> wait_for(std::string_view text, std::size_t from = 0) {
    std::optional<std::string> found;
    pump_until([&] {
      auto seen = lines();
      for (std::size_t index = from; index < seen.size(); ++index) {
        if (seen[index].find(text) != std::string::npos) found = seen[index];
      }
      return found.has_value();
    });
    return found;
  }

  // Steers the fake portal and waits until it has done what it was told.
  void steer(const std::string& line) {
    std::size_t mark = lines().size();
    send(line);
    ASSERT_TRUE(wait_for("{\"done\": \"" + line + "\"}", mark)) << line;
  }

  std::size_t count(std::string_view text) {
    std::size_t found = 0;
    for (const std::string& line : lines()) found += line.find(text) != std::string::npos;
    return found;
  }

  // The count once it has reached `expected` or the time is up: the fake writes its report
  // before it answers, but the reader thread may take its line a little later.
  std::size_t count_when(std::string_view text, std::size_t expected) {
    pump_until([&] { return count(text) >= expected; });
    return count(text);
  }

 private:
  GPid pid_ = 0;
  int in_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The private session bus of the test process, before any test connects to a session bus.
class PrivateBus : public ::testing::Environment {
 public:
  void SetUp() override {
    // One that starts none of the machine's services: a portal is there only when a test
    // starts the fake one.
    daemon_.emplace(std::vector<std::string>{"dbus-daemon", "--config-file=" SESSION_BUS_CONFIG,
                                             "--nofork", "--print-address=1"});
    auto address = daemon_->wait_for("unix:");
    ASSERT_TRUE(address) << "the private session bus did not start";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
  }

  void TearDown() override {
    // The portal client's connection is the process's shared one, which would end the
    // process when its bus goes.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
      g_dbus_connection_set_exit_on_close(bus, FALSE);
      g_object_unref(bus);
    }
    daemon_.reset();
  }

 private:
  std::optional<Child> daemon_;
};

[[maybe_unused]] ::testing::Environment* const private_bus =
    ::testing::AddGlobalTestEnvironment(new PrivateBus);

class PortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = test::start_game_app();
    // The first game page registers the shortcuts and so gives the core their handler.
    headless::navigate("main", GAME_PAGE);
    headless::mutable_window("main")->visible = true;
  }

  void TearDown() override {
    for (std::string_view text : {"f11", "escape", "alt+a"})
      portal::unregister_hot_key(chord(text));
    portal::set_activation_token_sink(nullptr);
    // Each test ends with every session closed, so the next one starts from none.
    if (portal_) {
      EXPECT_TRUE(pump_until([&] { return all_closed(*portal_); }));
    }
    portal_.reset();
  }

  Child& start_portal(std::vector<std::string> flags = {}) {
    std::vector<std::string> argv{"/usr/bin/python3", PORTAL_FIXTURE};
    argv.insert(argv.end(), flags.begin(), flags.end());
    portal_.emplace(argv);
    EXPECT_TRUE(portal_->wait_for("{\"ready\"")) << "the fake portal did not start";
    return *portal_;
  }

  static hostkit::Result<void> take(std::string_view text) {
    return portal::register_hot_key(chord(text));
  }

  static bool all_closed(Child& fake) {
    return fake.count("{\"session\"") == fake.count("{\"closed\"");
  }

  const headless::WindowRecord& window() { return *headless::window("main"); }

  std::optional<hostkit::AppRef> app_;
  std::optional<Child> portal_;
};

TEST_F(PortalTest, EachChordIsBoundInASessionOfItsOwnWithItsTrigger) {
  Child& fake = start_portal();
  for (std::string_view text : {"f11", "escape", "alt+a"}) {
    ASSERT_TRUE(take(text)) << text;
  }
  EXPECT_EQ(fake.count_when("{\"session\"", 3), 3u);
  ASSERT_EQ(fake.count_when("{\"bind\"", 3), 3u);
  auto binds = fake.lines();
  std::erase_if(binds, [](const std::string& line) { return !line.starts_with("{\"bind\""); });
  ASSERT_EQ(binds.size(), 3u);
  EXPECT_NE(binds[0].find(R"([{"description": "F11", "preferred_trigger": "F11", "id": "f11"}])"),
            std::string::npos)
      << binds[0];
  EXPECT_NE(binds[1].find(R"("preferred_trigger": "Escape", "id": "escape")"), std::string::npos)
      << binds[1];
  EXPECT_NE(binds[2].find(R"("preferred_trigger": "ALT+a", "id": "alt+a")"), std::string::npos)
      << binds[2];
  auto again = take("f11");
  ASSERT_FALSE(again);
  EXPECT_EQ(hostkit::error_text(again.error()), "already registered");
  EXPECT_EQ(fake.count("{\"session\""), 3u);
}

TEST_F(PortalTest, AnActivationReachesThePageLoadHooksShortcutHandlerOncePerPress) {
  Child& fake = start_portal();
  for (std::string_view text : {"f11", "escape", "alt+a"}) ASSERT_TRUE(take(text));
  std::vector<std::string> tokens;
  portal::set_activation_token_sink([&](const std::string& token) { tokens.push_back(token); });

  fake.steer("activate f11");
  ASSERT_TRUE(pump_until([&] { return window().fullscreen; })) << "F11 turns full screen on";
  // A desktop that repeats the activation of a held key gives one press: the repeat, which
  // comes before the boss key, toggles nothing.
  fake.steer("activate f11");
  fake.steer("press alt+a boss-key-token");
  ASSERT_TRUE(pump_until([&] { return !window().visible; })) << "Alt+A hides the window";
  EXPECT_TRUE(window().fullscreen);
  EXPECT_EQ(tokens, std::vector<std::string>{"boss-key-token"});
  fake.steer("press alt+a");
  ASSERT_TRUE(pump_until([&] { return window().visible && window().focused; }))
      << "Alt+A shows the window with the focus";

  fake.steer("deactivate f11");
  fake.steer("press f11");
  ASSERT_TRUE(pump_until([&] { return !window().fullscreen; })) << "F11 again, once let go";
  fake.steer("press f11");
  ASSERT_TRUE(pump_until([&] { return window().fullscreen; }));
  fake.steer("press escape");
  ASSERT_TRUE(pump_until([&] { return !window().fullscreen; })) << "Esc leaves full screen";
}

struct Refusal {
  const char* name;
  std::vector<std::string> flags;  // of the fake portal; no portal at all when {"absent"}
  const char* steering;            // before the registration, or nullptr
  const char* error;
};

class PortalRefusalTest : public PortalTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(PortalRefusalTest, RegistrationFailsNamingWhyAndLeavesNothingOpen) {
  const Refusal& c = GetParam();
  Child* fake = c.flags == std::vector<std::string>{"absent"} ? nullptr : &start_portal(c.flags);
  if (c.steering) fake->steer(c.steering);

  auto registered = take("f11");
  ASSERT_FALSE(registered);
  EXPECT_EQ(hostkit::error_text(registered.error()), c.error);
  if (!fake) return;
  EXPECT_TRUE(pump_until([&] { return all_closed(*fake); }))
      << "the session of a refused shortcut is closed";
  // The next attempt asks the portal again.
  if (c.steering) {
    EXPECT_TRUE(take("f11"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    , PortalRefusalTest,
    ::testing::Values(
        Refusal{"PlayerDeclines", {}, "decline", "the player declined"},
        Refusal{"NoSession",
                {},
                "refuse-session",
                "the desktop portal could not open a shortcut session"},
        Refusal{"NothingBound", {}, "leave-unbound", "the desktop left the shortcut unbound"},
        Refusal{"NoGlobalShortcuts",
                {"--without-shortcuts"},
                nullptr,
                "the desktop portal offers no global shortcuts "
                "(org.freedesktop.portal.GlobalShortcuts)"},
        Refusal{"NoPortal",
                {"absent"},
                nullptr,
                "no desktop portal (org.freedesktop.portal.Desktop) on the session bus"}),
    test::CaseName{});

TEST_F(PortalTest, ThePlayersOwnTriggerIsNoError) {
  Child& fake = start_portal();
  fake.steer("bind-as CTRL+F10");
  ASSERT_TRUE(take("f11"));
  fake.steer("press f11");
  EXPECT_TRUE(pump_until([&] { return window().fullscreen; }));
}

TEST_F(PortalTest, AReleaseWaitEndsWithTheDeactivationOrTheUnregistration) {
  Child& fake = start_portal();
  ASSERT_TRUE(take("f11"));
  ASSERT_TRUE(take("escape"));
  fake.steer("activate f11");
  ASSERT_TRUE(pump_until([&] { return window().fullscreen; }));
  fake.steer("activate escape");
  ASSERT_TRUE(pump_until([&] { return !window().fullscreen; }));

  std::atomic<int> released{0};
  std::thread f11_waiter([&] {
    portal::wait_for_hot_key_release(chord("f11"));
    ++released;
  });
  std::thread escape_waiter([&] {
    portal::wait_for_hot_key_release(chord("escape"));
    released += 10;
  });
  fake.steer("deactivate f11");
  EXPECT_TRUE(pump_until([&] { return released == 1; })) << "f11 went up, escape is still down";

  // Released, the chord's session closes and no deactivation comes; the wait ends anyway.
  portal::unregister_hot_key(chord("escape"));
  EXPECT_TRUE(pump_until([&] { return released == 11; }));
  EXPECT_TRUE(fake.wait_for("{\"closed\""));
  f11_waiter.join();
  escape_waiter.join();

  // A released chord can be taken again, in a new session.
  ASSERT_TRUE(take("escape"));
  EXPECT_EQ(fake.count_when("{\"session\"", 3), 3u);
}

TEST_F(PortalTest, ASessionTheDesktopClosesLetsItsChordGo) {
  Child& fake = start_portal();
  ASSERT_TRUE(take("f11"));
  fake.steer("activate f11");
  ASSERT_TRUE(pump_until([&] { return window().fullscreen; }));
  std::atomic<bool> released{false};
  std::thread waiter([&] {
    portal::wait_for_hot_key_release(chord("f11"));
    released = true;
  });

  fake.steer("close f11");
  EXPECT_TRUE(pump_until([&] { return released.load(); })) << "no deactivation will come";
  if (!released) portal::unregister_hot_key(chord("f11"));  // so that the waiter ends
  waiter.join();
  // The chord is free to be taken again.
  ASSERT_TRUE(take("f11"));
  fake.steer("press f11");
  EXPECT_TRUE(pump_until([&] { return !window().fullscreen; }));
}

TEST(PortalTriggerText, ChordsInThePortalsTriggerForm) {
  struct Case {
    const char* chord;
    const char* trigger;
  };
  const Case cases[] = {
      {"f11", "F11"},
      {"escape", "Escape"},
      {"alt+a", "ALT+a"},
      {"ctrl+shift+f1", "CTRL+SHIFT+F1"},
      {"super+space", "LOGO+space"},
      {"shift+alt+ctrl+super+z", "CTRL+ALT+SHIFT+LOGO+z"},
      {"enter", "Return"},
      {"tab", "Tab"},
      {"ctrl+7", "CTRL+7"},
      {"f24", "F24"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(portal::trigger_text(chord(c.chord)), c.trigger) << c.chord;
  }
}

}  // namespace
