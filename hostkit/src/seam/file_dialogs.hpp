// The seam for native file choosers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hostkit/error.hpp"
#include "seam/backend.hpp"

namespace hostkit::backend {

// A named group of file-name endings the chooser offers, e.g. "Images" with png and jpg.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

enum class FileDialogMode { open, save };

struct FileDialogRequest {
  FileDialogMode mode = FileDialogMode::open;
  std::optional<std::string> title;  // the toolkit's own caption when absent
  // Where the chooser starts: a folder, or for a save the proposed file.
  std::optional<std::filesystem::path> default_path;
  bool multiple = false;   // open only: several entries may be chosen
  bool directory = false;  // open only: folders are chosen instead of files
  std::vector<FileFilter> filters;
  // The window the chooser belongs to; it stands alone without it, or once it is gone.
  std::optional<WindowId> parent;
};

// Shows the chooser and blocks the calling thread until it is answered: the chosen paths
// (one unless `multiple`), none when the player cancelled, an error when it cannot be
// shown. Called from a worker thread; the backend shows the chooser on the loop thread.
Result<std::vector<std::filesystem::path>> show_file_dialog(const FileDialogRequest& request);

}  // namespace hostkit::backend
