/*
 * Tests start-up, exit and fatal-stop paths of a hostkit app on the headless desktop. Outcomes in
 * which run_app ends the process run in death-test children through run_to_the_end and are judged
 * by exit code and stderr. The other tests start the app with headless::start_app and drive the
 * loop with pump, send_notice and navigate. The expected ends are: 101 for set-up failures and
 * fatal stops on the loop, the exit_app code after exit hooks, zero when the last window closes,
 * and SIGABRT for a fatal stop inside an engine-called callback. Calls from other threads must be
 * posted to the loop.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "headless_app.hpp"
#include "hostkit/fatal.hpp"
#include "hostkit/message_box.hpp"
#include "hostkit/task.hpp"
#include "hostkit_headless/message_boxes.hpp"

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
namespace headless = hostkit::headless;

// The "probe" plugin writes "exit hook ran" to stderr on exit. A death test can then tell from
// captured output whether exit hooks ran.
hostkit::AppBuilder builder_with_exit_hook() {
  auto builder = hostkit::new_app_builder();
  return hostkit::add_plugin(std::move(builder),
                             hostkit::AppPlugin{.name = "probe", .on_exit = [](auto&) {
                                                  hostkit::write_stderr("exit hook ran\n");
                                                }});
}

class AppLifecycle : public test::HeadlessTest {};

// run_app ends the process, so each outcome runs in a death-test child.
void run_to_the_end(hostkit::AppBuilder builder) {
  // std::_Exit passes run_program's status straight to the death-test harness, without atexit
  // handlers or static destructors in the child.
  std::_Exit(
      hostkit::run_program([&] { (void)hostkit::run_app(builder, test::minimal_context()); }));
}

// A plain file stands where the user data folder must be, so creating the profile folder under it
// fails. Start-up then ends with 101 and the set-up message.
TEST_F(AppLifecycle, ProfileFolderThatCannotBeMadeEndsStartUp) {
  std::filesystem::create_directories(data_dir());
  std::ofstream(data_dir() / "file") << "not a folder";
  headless::set_user_data_dir(data_dir() / "file");
  EXPECT_EXIT(run_to_the_end(hostkit::new_app_builder()), ::testing::ExitedWithCode(101),
              HasSubstr("Failed to setup app: cannot create the web engine profile folder"));
}

TEST_F(AppLifecycle, CreatesEachConfiguredWindowHiddenBeforeTheSetupHook) {
  bool hook_saw_window = false;
  int setup_calls = 0;
  auto builder =
      hostkit::set_setup_hook(hostkit::new_app_builder(), [&](const hostkit::AppRef& app) {
        ++setup_calls;
        hook_saw_window = hostkit::find_window(app, "main").has_value();
        return hostkit::Result<void>{};
      });
  auto context = test::minimal_context();
  context.settings.windows[0].visible = false;
  context.settings.windows[0].resizable = false;
  context.settings.windows[0].theme = hostkit::Theme::dark;
  ASSERT_TRUE(headless::start_app(std::move(builder), std::move(context)));
  headless::pump();

  EXPECT_EQ(setup_calls, 1);
  EXPECT_TRUE(hook_saw_window);
  const auto* main = headless::window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(main->visible);
  EXPECT_FALSE(main->resizable);
  EXPECT_EQ(main->theme, hostkit::Theme::dark);
  EXPECT_EQ(main->view.address, "http://hostkit.localhost/index.html");
  EXPECT_EQ(main->profile_dir, data_dir() / "probe.example");
}

// Missing parent folders are created. A second start after reset reuses the same profile folder
// and leaves its files in place.
TEST_F(AppLifecycle, ProfileFolderIsCreatedWithItsParentsAndReused) {
  headless::set_user_data_dir(data_dir() / "deep" / "er");
  ASSERT_TRUE(headless::start_app(hostkit::new_app_builder(), test::minimal_context()));
  auto profile = data_dir() / "deep" / "er" / "probe.example";
  ASSERT_TRUE(std::filesystem::is_directory(profile));
  std::ofstream(profile / "Cookies") << "kept";

  headless::reset();
  headless::set_user_data_dir(data_dir() / "deep" / "er");
  ASSERT_TRUE(headless::start_app(hostkit::new_app_builder(), test::minimal_context()));
  EXPECT_EQ(headless::window("main")->profile_dir, profile);
  EXPECT_TRUE(std::filesystem::exists(profile / "Cookies"));
}

// When headless "initialize" fails, run_app returns the error instead of ending the process, so no
// death test is needed.
TEST_F(AppLifecycle, RunAppAnswersAnErrorWhenTheAppCannotBeBuilt) {
  headless::fail("initialize", "no display");
  auto error = hostkit::run_app(hostkit::new_app_builder(), test::minimal_context());
  EXPECT_EQ(error.text, "no display");
}

// exit_app called inside the setup hook ends the process with code 3, and the exit hooks still run
// first.
TEST_F(AppLifecycle, ExitAppEndsWithItsCodeAfterTheExitHooks) {
  auto builder = hostkit::set_setup_hook(builder_with_exit_hook(), [](const hostkit::AppRef& app) {
    hostkit::exit_app(app, 3);
    return hostkit::Result<void>{};
  });
  EXPECT_EXIT(run_to_the_end(builder), ::testing::ExitedWithCode(3), HasSubstr("exit hook ran"));
}

// Closing the only window from an idle callback ends the run with 0, after the exit hooks.
TEST_F(AppLifecycle, DestroyingTheLastWindowExitsWithZero) {
  headless::when_idle([] { headless::request_close("main"); });
  EXPECT_EXIT(run_to_the_end(builder_with_exit_hook()), ::testing::ExitedWithCode(0),
              HasSubstr("exit hook ran"));
}

// A setup hook error becomes a fatal stop. The exit code is 101, the diagnostic names the thread
// and carries "Failed to setup app: " with the error text, and exit hooks are skipped.
TEST_F(AppLifecycle, SetupHookErrorIsTheFatalStopFailedToSetupApp) {
  auto builder = hostkit::set_setup_hook(builder_with_exit_hook(), [](const hostkit::AppRef&) {
    return hostkit::Result<void>(hostkit::platform_error("no tray menu"));
  });
  EXPECT_EXIT(run_to_the_end(builder), ::testing::ExitedWithCode(101),
              AllOf(HasSubstr("thread 'main' stopped at"),
                    HasSubstr("Failed to setup app: no tray menu"), Not(HasSubstr("exit hook"))));
}

// A fatal stop in a loop-dispatched window event hook ends the process with 101 at once. The Moved
// notice queued behind it is never delivered, and exit hooks do not run.
TEST_F(AppLifecycle, FatalStopInALoopDispatchedCallbackExitsWith101WithoutExitHooks) {
  auto builder = hostkit::add_window_event_hook(builder_with_exit_hook(), [](auto&, auto& notice) {
    if (std::holds_alternative<hostkit::FocusChanged>(notice)) hostkit::fatal_stop("focus lost");
    hostkit::write_stderr("later notice delivered\n");
  });
  headless::when_idle([] {
    headless::send_notice("main", hostkit::FocusChanged{true});
    headless::send_notice("main", hostkit::Moved{});
  });
  EXPECT_EXIT(run_to_the_end(builder), ::testing::ExitedWithCode(101),
              AllOf(HasSubstr("focus lost"), Not(HasSubstr("exit hook")),
                    Not(HasSubstr("later notice delivered"))));
}

// The page load hook is called by the engine during navigate. A fatal stop there ends by SIGABRT
// instead of the 101 exit of loop-dispatched callbacks.
TEST_F(AppLifecycle, FatalStopInAnEngineCalledCallbackTerminatesAtOnce) {
  auto builder = hostkit::set_page_load_hook(
      builder_with_exit_hook(), [](auto&, auto&) { hostkit::fatal_stop("page hook failed"); });
  headless::when_idle([] { headless::navigate("main", "https://game.example/"); });
  EXPECT_EXIT(run_to_the_end(builder), ::testing::KilledBySignal(SIGABRT),
              AllOf(HasSubstr("page hook failed"), Not(HasSubstr("exit hook"))));
}

// Before any loop runs, run_program turns a fatal stop into status 101. The diagnostic gives the
// thread, file:line:column of the call, then the message. A later run_program with a normal body
// returns 0, so the earlier stop leaves no state behind.
TEST(FatalStop, OnTheMainThreadBeforeTheLoopEndsWith101AndNamesThePlace) {
  ::testing::internal::CaptureStderr();
  int status = hostkit::run_program([] { hostkit::fatal_stop("built-in text broken"); });
  std::string diagnostic = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 101);
  EXPECT_THAT(diagnostic,
              ::testing::MatchesRegex(
                  "thread 'main' stopped at tests/unit/app_lifecycle_test.cpp:[0-9]+:[0-9]+:\n"
                  "built-in text broken\n"));
  EXPECT_EQ(hostkit::run_program([] {}), 0);
}

// A fatal stop in a spawned task ends only that task. The test process goes on, the task reports
// finished, and the diagnostic names a "hostkit-worker-" thread.
TEST(FatalStop, InATaskEndsOnlyTheTask) {
  ::testing::internal::CaptureStderr();
  auto task = hostkit::spawn_task([] { hostkit::fatal_stop("help box failed"); });
  task.wait();
  std::string diagnostic = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(task.finished());
  EXPECT_THAT(diagnostic, HasSubstr("thread 'hostkit-worker-"));
  EXPECT_THAT(diagnostic, HasSubstr("help box failed"));
}

// Asking operator new for 2^60 bytes fails. The death message must give the size in decimal,
// 1152921504606846976. volatile makes the size a run-time value so the allocation is really
// attempted.
TEST(FatalStop, OutOfMemoryNamesTheSizeAndAborts) {
  EXPECT_DEATH(
      {
        volatile std::size_t huge = std::size_t{1} << 60;
        void* block = ::operator new(huge);
        ::operator delete(block);
      },
      "memory allocation of 1152921504606846976 bytes failed");
}

// While the focus hook blocks in a message box, the responder sends Moved and Resized. Those
// notices are held until the hook returns, then delivered in the order sent, after "focus: box
// answered".
TEST_F(AppLifecycle, EventsDuringAnOpenBoxAreDeliveredAfterTheHookInOrder) {
  std::vector<std::string> order;
  auto builder = hostkit::add_window_event_hook(
      hostkit::add_plugin(hostkit::new_app_builder(), hostkit::new_dialog_plugin()),
      [&](const hostkit::AppWindow& window, const hostkit::WindowNotice& notice) {
        if (std::holds_alternative<hostkit::FocusChanged>(notice)) {
          order.push_back("focus: box opens");
          auto service = hostkit::dialog_service(hostkit::window_app(window));
          (void)hostkit::show_message_box_blocking(hostkit::new_message_box(*service, "?"));
          order.push_back("focus: box answered");
        } else if (std::holds_alternative<hostkit::Moved>(notice)) {
          order.push_back("moved");
        } else if (std::holds_alternative<hostkit::Resized>(notice)) {
          order.push_back("resized");
        }
      });
  ASSERT_TRUE(headless::start_app(std::move(builder), test::minimal_context()));
  // The responder runs while the box is open, that is, inside the focus hook's call.
  headless::set_message_box_responder([&](const headless::ShownBox&) {
    headless::send_notice("main", hostkit::Moved{});
    headless::send_notice("main", hostkit::Resized{});
    order.push_back("box: answered");
    return hostkit::backend::BoxAnswer{hostkit::backend::StandardButton::ok};
  });
  // No pump follows. The expectation shows the whole sequence, held notices included, has run by
  // the time send_notice returns.
  headless::send_notice("main", hostkit::FocusChanged{true});
  EXPECT_EQ(order, (std::vector<std::string>{"focus: box opens", "box: answered",
                                             "focus: box answered", "moved", "resized"}));
}

// A worker's title set and get are posted to the loop and wait for it. The test pumps in 10 ms
// steps until the task finishes, since the worker cannot finish while the loop is not pumped.
TEST_F(AppLifecycle, WindowRequestsFromOtherThreadsArePostedAndWaitForTheLoop) {
  auto app = headless::start_app(hostkit::new_app_builder(), test::minimal_context());
  ASSERT_TRUE(app);
  auto window = *hostkit::find_window(*app, "main");
  // Atomic because the worker writes it and the test thread reads it.
  std::atomic<bool> answered = false;
  auto task = hostkit::spawn_task([&] {
    auto set = hostkit::set_window_title(window, "from a worker");
    auto title = hostkit::get_window_title(window);
    answered = set && title && *title == "from a worker";
  });
  while (!task.finished()) headless::pump(std::chrono::milliseconds(10));
  EXPECT_TRUE(answered);
  EXPECT_EQ(headless::window("main")->title, "from a worker");
}

}  // namespace
