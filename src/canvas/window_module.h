#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "canvas/display.h"
#include "canvas/display_factory.h"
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
  // The module in `file` into `module`; false with one line in `error` when
  // it cannot serve.
  [[nodiscard]] static bool Load(const std::filesystem::path& file, WindowModule& module,
                                 std::string& error);
  WindowModule() = default;

  // A width × height window centred on the primary desktop into `display`;
  // false with why there is none in `error`.
  [[nodiscard]] bool Open(int width, int height, std::unique_ptr<Display>& display,
                          std::string& error) const;
  // What opens this module's windows; it keeps the module loaded.
  DisplayFactory Factory() const;

 private:
  SharedLibrary library_;
  CellfontOpenWindow entry_ = nullptr;
};

// Where the module of the program in `programFolder` is looked for, in order:
// beside the program (a build or a program folder), then in ../lib/cellfont
// from it (an installed program in <prefix>/bin).
std::vector<std::filesystem::path> WindowModuleCandidates(
    const std::filesystem::path& programFolder);

// The first candidate that exists, loaded into `module`; or false with why
// there is no window: the reason the first existing one failed, or that none
// exists.
[[nodiscard]] bool FindWindowModule(const std::filesystem::path& programFolder,
                                    WindowModule& module, std::string& error);

}  // namespace cellfont
