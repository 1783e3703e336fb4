/*
 * Reads a file that a page names, refusing any file that is not a regular file inside the
 * application's resource folder. The folder and the request are each resolved to real paths, with
 * symlinks followed, and compared by prefix. The opened descriptor's own path is then checked
 * against the folder again, and the file is read up to a size limit.
 */
#include "core/resource_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <memory>

namespace hostkit::core {
namespace {

namespace fs = std::filesystem;

// realpath allocates its result with malloc, hence free as the deleter; any failure, not only a
// missing file, is reported as not found.
std::expected<std::string, std::string> real_path(const fs::path& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return std::unexpected(std::string("not found"));
  return std::string(resolved.get());
}

// Strictly inside: the folder itself does not count, and the match must end at a separator, so
// /res does not hold /resources/x.
bool inside(std::string_view path, std::string_view folder) {
  return path.size() > folder.size() && path.starts_with(folder) &&
         (folder.ends_with('/') || path[folder.size()] == '/');
}

// Closes the descriptor on every return path; a negative value, such as a failed open gives, is
// left alone.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> read_file_inside(const fs::path& folder,
                                                                       std::string_view requested,
                                                                       std::size_t max_bytes) {
  auto refused = [&](std::string_view why) {
    return std::unexpected(fmt::format("the path \"{}\" is refused: {}", requested, why));
  };
  if (folder.empty()) return std::unexpected(std::string("the application has no resource folder"));
  if (requested.empty() || requested.find('\0') != std::string_view::npos) {
    return refused("it is empty or holds a zero byte");
  }
  auto root = real_path(folder);
  if (!root)
    return std::unexpected(fmt::format("the resource folder {} does not exist", folder.string()));
  fs::path path(requested);
  // Any ".." part is refused outright, before the path is resolved.
  for (const fs::path& part : path) {
    if (part == "..") return refused("it may not hold \"..\"");
  }
  // An absolute request is allowed but must still resolve inside the folder.
  fs::path joined = path.is_absolute() ? path : fs::path(*root) / path;
  auto resolved = real_path(joined);
  if (!resolved) return std::unexpected(fmt::format("the file \"{}\" was not found", requested));
  if (!inside(*resolved, *root)) return refused("it is outside the application's resource folder");

  // O_NOFOLLOW refuses a final symlink, and O_NONBLOCK keeps a FIFO from blocking the open.
  Descriptor file(::open(resolved->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0)
    return std::unexpected(fmt::format("the file \"{}\" cannot be opened", requested));
  // What was opened is checked again: a link swapped in between must not lead out.
  std::array<char, PATH_MAX> opened{};
  // The kernel's link for the descriptor names the file that was actually opened.
  std::string link = fmt::format("/proc/self/fd/{}", file.get());
  // One byte of the buffer is kept back; a failed or empty readlink is refused.
  ssize_t length = ::readlink(link.c_str(), opened.data(), opened.size() - 1);
  if (length <= 0 ||
      !inside(std::string_view(opened.data(), static_cast<std::size_t>(length)), *root)) {
    return refused("it is outside the application's resource folder");
  }
  struct stat facts {};
  if (::fstat(file.get(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
    return refused("it is not a regular file");
  }
  // The limit is checked against the size at open time, before any buffer is allocated.
  if (static_cast<std::uint64_t>(facts.st_size) > max_bytes) {
    return std::unexpected(
        fmt::format("the file \"{}\" is larger than {} bytes", requested, max_bytes));
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(facts.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t read = ::read(file.get(), bytes.data() + got, bytes.size() - got);
    // An interrupted read is retried; end of file or any other error stops with what was read so
    // far.
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) break;
    got += static_cast<std::size_t>(read);
  }
  bytes.resize(got);  // a file that shrank meanwhile gives what it still had
  return bytes;
}

}  // namespace hostkit::core
