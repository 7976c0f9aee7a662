#include "canvas/window_module.h"

#include <array>
#include <system_error>

#include "canvas/keyboard.h"
#include "canvas/raster.h"

namespace cellfont {

namespace {

// Room for the module's reason: one line.
constexpr size_t kReasonSize = 512;
// Key events taken from the module at a time.
constexpr int kEventBatch = 32;

// A window of the module, as the program's Display: the calls the module
// filled in, the module kept loaded until the window is closed.
class ModuleDisplay final : public Display {
 public:
  ModuleDisplay(SharedLibrary module, const CellfontWindowCalls& calls)
      : module_(std::move(module)), calls_(calls) {}
  ~ModuleDisplay() override { calls_.close(calls_.window); }
  ModuleDisplay(const ModuleDisplay&) = delete;
  ModuleDisplay& operator=(const ModuleDisplay&) = delete;

  bool IsShown() const override { return true; }
  void Show(const Raster& raster) override {
    calls_.show_pixels(calls_.window, raster.data(), raster.width(), raster.height(),
                       raster.width() * static_cast<int>(sizeof(uint32_t)));
  }
  void PumpEvents(KeyboardState& keyboard) override {
    std::array<CellfontKeyEvent, kEventBatch> events;
    int taken = kEventBatch;
    while (taken == kEventBatch) {
      taken = calls_.poll_keys(calls_.window, events.data(), kEventBatch);
      for (int i = 0; i < taken; ++i) Apply(events[static_cast<size_t>(i)], keyboard);
    }
  }
  void SetTitle(const std::string& title) override {
    calls_.set_title(calls_.window, title.c_str());
  }

 private:
  static void Apply(const CellfontKeyEvent& event, KeyboardState& keyboard) {
    switch (event.kind) {
      case CELLFONT_KEY_DOWN:
        keyboard.KeyDown(event.code);
        break;
      case CELLFONT_KEY_UP:
        keyboard.KeyUp(event.code);
        break;
      case CELLFONT_FOCUS_CHANGED:
        keyboard.ClearAll();  // keys pressed in another program's window are not ours
        break;
      default:
        break;
    }
  }

  // Declared first: the window, whose code is the module's, is closed before it.
  SharedLibrary module_;
  CellfontWindowCalls calls_;
};

bool CallsComplete(const CellfontWindowCalls& calls) {
  return calls.show_pixels != nullptr && calls.poll_keys != nullptr && calls.set_title != nullptr &&
         calls.close != nullptr;
}

}  // namespace

bool WindowModule::Load(const std::filesystem::path& file, WindowModule& module,
                        std::string& error) {
  SharedLibrary library;
  if (!SharedLibrary::Open(file.c_str(), library, error)) return false;
  const auto entry = library.Find<CellfontOpenWindow>(CELLFONT_OPEN_WINDOW_ENTRY);
  if (entry == nullptr) {
    error = file.string() + " is not a window module of this program (no " +
            CELLFONT_OPEN_WINDOW_ENTRY + ")";
    return false;
  }
  module.library_ = std::move(library);
  module.entry_ = entry;
  return true;
}

bool WindowModule::Open(int width, int height, std::unique_ptr<Display>& display,
                        std::string& error) const {
  if (entry_ == nullptr) {
    error = "no window module is loaded";
    return false;
  }
  CellfontWindowCalls calls{};
  std::array<char, kReasonSize> reason{};
  if (entry_(width, height, &calls, reason.data(), reason.size()) == 0) {
    reason.back() = '\0';
    error = reason.front() != '\0' ? reason.data() : "the window module made no window";
    return false;
  }
  if (!CallsComplete(calls)) {
    if (calls.close != nullptr) calls.close(calls.window);
    error = "the window module left calls of its window unset";
    return false;
  }
  display = std::make_unique<ModuleDisplay>(library_, calls);
  return true;
}

DisplayFactory WindowModule::Factory() const {
  return
      [module = *this](int width, int height, std::unique_ptr<Display>& display,
                       std::string& error) { return module.Open(width, height, display, error); };
}

std::vector<std::filesystem::path> WindowModuleCandidates(
    const std::filesystem::path& programFolder) {
  return {programFolder / kWindowModuleName,
          programFolder / ".." / "lib" / "cellfont" / kWindowModuleName};
}

bool FindWindowModule(const std::filesystem::path& programFolder, WindowModule& module,
                      std::string& error) {
  const std::vector<std::filesystem::path> candidates = WindowModuleCandidates(programFolder);
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code missing;
    if (std::filesystem::exists(candidate, missing)) {
      return WindowModule::Load(candidate, module, error);
    }
  }
  error = std::string(kWindowModuleName) + " is neither in " + programFolder.string() + " nor in " +
          candidates.back().parent_path().lexically_normal().string();
  return false;
}

}  // namespace cellfont

#ifdef CELLFONT_SANITIZED
// Under LeakSanitizer: the session bus library that SDL loads with the window
// module keeps a buffer for the life of the process, which is not a leak of
// this program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif
