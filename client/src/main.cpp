// The process entry. The client reads no arguments, files or environment of its own.
#include "hostkit/fatal.hpp"
#include "lib.hpp"

namespace quorvane {
namespace {

void program_entry() { run(); }

int process_entry(int /*argc*/, char** /*argv*/) { return hostkit::run_program(program_entry); }

}  // namespace
}  // namespace quorvane

int main(int argc, char** argv) { return quorvane::process_entry(argc, argv); }
