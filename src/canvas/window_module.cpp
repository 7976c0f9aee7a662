#include "canvas/window_module.h"

#include <system_error>

namespace cellfont {

namespace {

class ModuleDisplay final : public Display {
 public:
  ModuleDisplay(SharedLibrary module, std::unique_ptr<Display> window)
      : module_(std::move(module)), window_(std::move(window)) {}

  bool IsShown() const override { return window_->IsShown(); }
  void Show(const Raster& raster) override { window_->Show(raster); }
  void PumpEvents(KeyboardState& keyboard) override { window_->PumpEvents(keyboard); }
  void SetTitle(const std::string& title) override { window_->SetTitle(title); }

 private:
  // Declared first: the window, whose code is the module's, goes before it.
  SharedLibrary module_;
  std::unique_ptr<Display> window_;
};

}  // namespace

std::variant<WindowModule, std::string> WindowModule::Load(const std::filesystem::path& file) {
  auto opened = SharedLibrary::Open(file.c_str());
  if (std::string* why = std::get_if<std::string>(&opened)) return std::move(*why);
  SharedLibrary& library = std::get<SharedLibrary>(opened);
  const auto entry = library.Find<OpenWindowEntry>(kOpenWindowEntryName);
  if (entry == nullptr) {
    return file.string() + " is not a window module of this program (no " + kOpenWindowEntryName +
           ")";
  }
  return WindowModule(file, std::move(library), entry);
}

WindowOpening WindowModule::Open(int width, int height) const {
  WindowOpening opening;
  entry_(width, height, opening);
  if (opening.display) {
    opening.display = std::make_unique<ModuleDisplay>(library_, std::move(opening.display));
  } else if (opening.whyNot.empty()) {
    opening.whyNot = "the window module made no window";
  }
  return opening;
}

std::vector<std::filesystem::path> WindowModuleCandidates(
    const std::filesystem::path& programFolder) {
  return {programFolder / kWindowModuleName,
          programFolder / ".." / "lib" / "cellfont" / kWindowModuleName};
}

std::variant<WindowModule, std::string> FindWindowModule(
    const std::filesystem::path& programFolder) {
  const std::vector<std::filesystem::path> candidates = WindowModuleCandidates(programFolder);
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code error;
    if (std::filesystem::exists(candidate, error)) return WindowModule::Load(candidate);
  }
  return std::string(kWindowModuleName) + " is neither in " + programFolder.string() + " nor in " +
         candidates.back().parent_path().lexically_normal().string();
}

}  // namespace cellfont

// Under LeakSanitizer: the session bus library that SDL loads with the window
// module keeps a buffer for the life of the process, which is not a leak of
// this program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
