// The GLib main loop as hostkit's event loop, and the process-wide parts of the backend.
#include <gtk/gtk.h>

#include <atomic>

#include "loop.hpp"

#include "bridge_transport.hpp"
#include "seam/backend.hpp"
#include "seam/loop_thread.hpp"
#include "web_engine.hpp"

namespace hostkit::backend {
namespace {

GMainLoop* main_loop = nullptr;
std::string application_name;

gboolean run_message(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void free_message(gpointer data) { delete static_cast<std::function<void()>*>(data); }

gboolean quit_now(gpointer) {
  g_main_loop_quit(main_loop);
  return G_SOURCE_REMOVE;
}

}  // namespace

Result<void> initialize(const LoopStart& start) {
  HOSTKIT_ASSERT_LOOP_THREAD();
  // The identifier names the program to the desktop (WM_CLASS), as in its .desktop entry.
  g_set_prgname(start.identifier.c_str());
  application_name = start.product_name;
  // GTK reads its own options from the command line; the program has none to give it.
  if (!gtk_init_check(nullptr, nullptr)) {
    return platform_error("cannot open a display: GTK found no usable desktop session");
  }
  main_loop = g_main_loop_new(nullptr, FALSE);
  gtk::serve_built_in_pages(start.assets);
  gtk::serve_bridge_calls();
  return {};
}

void run_loop() {
  HOSTKIT_ASSERT_LOOP_THREAD();
  g_main_loop_run(main_loop);
}

void quit_loop() {
  // A source rather than g_main_loop_quit, so that a quit from another thread before the
  // loop runs, or from inside a nested loop (a message box), still ends the outer loop.
  g_idle_add_full(G_PRIORITY_HIGH, quit_now, nullptr, nullptr);
}

void post_to_loop(std::function<void()> message) {
  // One source per message: sources of one priority run in the order they were added, and
  // each runs even while an earlier message spins a nested loop.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_message, new std::function<void()>(std::move(message)),
                  free_message);
}

void sleep_for(std::chrono::milliseconds duration) {
  g_usleep(static_cast<gulong>(duration.count()) * 1000);
}

std::filesystem::path user_data_dir() { return g_get_user_data_dir(); }

std::string local_address() { return gtk::LOCAL_ADDRESS; }

std::vector<std::string> custom_protocols() { return gtk::registered_schemes(); }

}  // namespace hostkit::backend

namespace hostkit::gtk {

const std::string& product_name() { return backend::application_name; }

}  // namespace hostkit::gtk
