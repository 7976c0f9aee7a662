#include "canvas/window_module.h"

#include <dlfcn.h>

#include <system_error>

namespace cellfont {

namespace {

// The module stays mapped once loaded (RTLD_NODELETE): the libraries under SDL
// keep threads and exit-time hooks that must not outlive their code.
void CloseModule(void* handle) { dlclose(handle); }

class ModuleDisplay final : public Display {
 public:
  ModuleDisplay(std::shared_ptr<void> module, std::unique_ptr<Display> window)
      : module_(std::move(module)), window_(std::move(window)) {}

  bool IsShown() const override { return window_->IsShown(); }
  void Show(const Raster& raster) override { window_->Show(raster); }
  void PumpEvents(KeyboardState& keyboard) override { window_->PumpEvents(keyboard); }
  void SetTitle(const std::string& title) override { window_->SetTitle(title); }

 private:
  // Declared first: the window, whose code is the module's, goes before it.
  std::shared_ptr<void> module_;
  std::unique_ptr<Display> window_;
};

std::string LoaderError() {
  const char* const error = dlerror();
  return error != nullptr ? error : "unknown error";
}

}  // namespace

std::variant<WindowModule, std::string> WindowModule::Load(const std::filesystem::path& file) {
  void* const raw = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (raw == nullptr) return LoaderError();
  std::shared_ptr<void> handle(raw, &CloseModule);
  const auto entry = reinterpret_cast<OpenWindowEntry>(dlsym(raw, kOpenWindowEntryName));
  if (entry == nullptr) {
    return file.string() + " is not a window module of this program (no " + kOpenWindowEntryName +
           ")";
  }
  return WindowModule(file, std::move(handle), entry);
}

WindowOpening WindowModule::Open(int width, int height) const {
  WindowOpening opening;
  entry_(width, height, opening);
  if (opening.display) {
    opening.display = std::make_unique<ModuleDisplay>(handle_, std::move(opening.display));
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
