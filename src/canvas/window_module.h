#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "canvas/shared_library.h"
#include "canvas/window_entry.h"

namespace cellfont {

// The window module's file name. The program needs no desktop library of its
// own: SDL and the libraries under it are loaded with the module, and only
// when a window is to be shown.
inline constexpr const char* kWindowModuleName = "cellfont-window.so";

// The window module, loaded. The windows it opens keep it loaded.
class WindowModule {
 public:
  // The module in `file`, or one line saying why it cannot serve.
  static std::variant<WindowModule, std::string> Load(const std::filesystem::path& file);

  // A width × height window centred on the primary desktop, or why there is none.
  WindowOpening Open(int width, int height) const;

  const std::filesystem::path& file() const { return file_; }

 private:
  WindowModule(std::filesystem::path file, SharedLibrary library, OpenWindowEntry entry)
      : file_(std::move(file)), library_(std::move(library)), entry_(entry) {}

  std::filesystem::path file_;
  SharedLibrary library_;
  OpenWindowEntry entry_;
};

// Where the module of the program in `programFolder` is looked for, in order:
// beside the program (a build or a program folder), then in ../lib/cellfont
// from it (an installed program in <prefix>/bin).
std::vector<std::filesystem::path> WindowModuleCandidates(
    const std::filesystem::path& programFolder);

// The first candidate that exists, loaded; or why there is no window: the
// reason the first existing one failed, or that none exists.
std::variant<WindowModule, std::string> FindWindowModule(
    const std::filesystem::path& programFolder);

}  // namespace cellfont
