// Loaded into a benchmarked program with LD_PRELOAD: writes the wall-clock times, in
// nanoseconds since the epoch, at which main() begins and at which the program first asks
// its web view to load a page, as the lines "main <ns>" and "load <ns>", to the file named
// by QUORVANE_BENCH_TIMING. The same for the client and the bare engine, so that neither
// program carries code of its own for it. Only the started program is timed: the preload is
// taken out of the environment before its main() runs, so the engine's helper processes
// start without it.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using Main = int (*)(int, char**, char**);
using StartMain = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);
using LoadUri = void (*)(void*, const char*);

Main program_main = nullptr;
int timing_file = -1;
bool load_written = false;

void write_time(const char* what) {
  if (timing_file < 0) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char line[64];
  int length = std::snprintf(line, sizeof line, "%s %lld%09ld\n", what,
                             static_cast<long long>(now.tv_sec), now.tv_nsec);
  if (length > 0 && write(timing_file, line, static_cast<size_t>(length)) < 0) {
    timing_file = -1;  // nowhere to write; the benchmark reports the figure missing
  }
}

int timed_main(int argc, char** argv, char** environment) {
  if (const char* path = std::getenv("QUORVANE_BENCH_TIMING")) {
    timing_file = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }
  write_time("main");
  unsetenv("LD_PRELOAD");
  unsetenv("QUORVANE_BENCH_TIMING");
  return program_main(argc, argv, environment);
}

}  // namespace

extern "C" {

// Through the C library's own start, so that "main" is the program's main() and not a
// constructor that runs before the program's static objects.
int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                      void (*rtld_fini)(), void* stack_end) {
  auto start = reinterpret_cast<StartMain>(dlsym(RTLD_NEXT, "__libc_start_main"));
  program_main = main;
  return start(timed_main, argc, argv, init, fini, rtld_fini, stack_end);
}

void webkit_web_view_load_uri(void* view, const char* uri) {
  static auto load = reinterpret_cast<LoadUri>(dlsym(RTLD_NEXT, "webkit_web_view_load_uri"));
  if (!load_written) {
    load_written = true;
    write_time("load");
  }
  load(view, uri);
}
}
