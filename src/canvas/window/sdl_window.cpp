#include <SDL.h>
#include <X11/Xlib.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "canvas/window_entry.h"

namespace cellfont {

namespace {

constexpr const char* kDefaultTitle = "cellfont";

// Why the X connection went, in the user's words.
const char* LostConnectionReason(int error) {
  // A server that exits or closes the connection shows as the end of the
  // stream, a reset, a broken pipe or nothing left to read.
  if (error == 0 || error == EPIPE || error == ECONNRESET || error == EAGAIN) {
    return "the X server closed the connection";
  }
  return std::strerror(error);
}

void WriteToStandardError(const char* text, size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDERR_FILENO, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

// Xlib's I/O error handler: the connection is gone and Xlib cannot go on with
// it; returning would make Xlib call exit(), whose exit-time hooks may reach
// the dead connection again and hang. So the run ends here, with one line and
// without exit-time hooks: result files are linked into place only once
// complete, so ending anywhere leaves none half-written.
int EndRunOnLostDisplay(::Display* connection) {
  const int error = errno;
  const char* const name = connection != nullptr ? XDisplayString(connection) : nullptr;
  char line[256];
  // On a terminal a progress line may be showing: the message replaces it.
  const char* const lineStart = isatty(STDERR_FILENO) == 1 ? "\r\x1b[K" : "";
  const int length = std::snprintf(line, sizeof line, "%scellfont: lost the display %s: %s\r\n",
                                   lineStart, name != nullptr && *name != '\0' ? name : "(unnamed)",
                                   LostConnectionReason(error));
  if (length > 0) {
    WriteToStandardError(line, std::min(static_cast<size_t>(length), sizeof line - 1));
  }
  _exit(1);
}

// While alive, a lost X connection ends the run through EndRunOnLostDisplay.
// The handler is process-wide in Xlib; the one it replaced comes back after
// the window and its connection are gone.
class LostDisplayHandler {
 public:
  LostDisplayHandler() : previous_(XSetIOErrorHandler(&EndRunOnLostDisplay)) {}
  ~LostDisplayHandler() { XSetIOErrorHandler(previous_); }
  LostDisplayHandler(const LostDisplayHandler&) = delete;
  LostDisplayHandler& operator=(const LostDisplayHandler&) = delete;

 private:
  const XIOErrorHandler previous_;
};

// Holds SIGPIPE back on this thread while SDL talks to the display server. A
// write to a server that has just gone then fails with EPIPE, which Xlib hands
// to the lost-display handler, instead of killing the process without a word.
class SigpipeHeldBack {
 public:
  SigpipeHeldBack() {
    sigemptyset(&sigpipe_);
    sigaddset(&sigpipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipe_, &previousMask_);
    wasPending_ = IsPending();
  }
  ~SigpipeHeldBack() {
    // One raised by the display's own writes is taken before it can land.
    if (!wasPending_ && IsPending()) {
      const timespec noWait{};
      sigtimedwait(&sigpipe_, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }
  SigpipeHeldBack(const SigpipeHeldBack&) = delete;
  SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;

 private:
  bool IsPending() const {
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  }

  sigset_t sigpipe_{};
  sigset_t previousMask_{};
  bool wasPending_ = false;
};

struct WindowCloser {
  void operator()(SDL_Window* window) const {
    const SigpipeHeldBack held;
    SDL_DestroyWindow(window);
    SDL_Quit();
  }
};
using WindowHandle = std::unique_ptr<SDL_Window, WindowCloser>;

// Windows virtual-key code of an SDL key, or 0 for keys the program has no use for.
int VirtualKeyCode(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + (key - SDLK_F1);
  switch (key) {
    case SDLK_ESCAPE:
      return 27;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 13;
    case SDLK_SPACE:
      return 32;
    case SDLK_BACKSPACE:
      return 8;
    case SDLK_TAB:
      return 9;
    case SDLK_LEFT:
      return 37;
    case SDLK_UP:
      return 38;
    case SDLK_RIGHT:
      return 39;
    case SDLK_DOWN:
      return 40;
    default:
      return 0;
  }
}

// One open window: the lost-display handler outlives its connection.
struct SdlWindow {
  std::unique_ptr<LostDisplayHandler> lostDisplay;
  WindowHandle window;
};

SdlWindow& WindowOf(void* window) { return *static_cast<SdlWindow*>(window); }

void ShowPixels(void* window, const uint32_t* pixels, int width, int height, int pitch) {
  SDL_Window* const shown = WindowOf(window).window.get();
  const SigpipeHeldBack held;
  SDL_Surface* target = SDL_GetWindowSurface(shown);
  if (target == nullptr) return;
  // The pixels are 0x00RRGGBB words, which is SDL's RGB888.
  const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> source(
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32, pitch,
                                         SDL_PIXELFORMAT_RGB888),
      &SDL_FreeSurface);
  if (!source) return;
  SDL_BlitSurface(source.get(), nullptr, target, nullptr);
  SDL_UpdateWindowSurface(shown);
}

// The key event of a window event, or false when it changes nothing of the keyboard.
bool KeyEventOf(const SDL_Event& event, SDL_Window* window, CellfontKeyEvent& key) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key.kind = event.type == SDL_KEYDOWN ? CELLFONT_KEY_DOWN : CELLFONT_KEY_UP;
      key.code = VirtualKeyCode(event.key.keysym.sym);
      return key.code != 0;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          key = {CELLFONT_FOCUS_CHANGED, 0};
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
          SDL_UpdateWindowSurface(window);  // the surface still holds the last frame
          return false;
        default:  // SDL_WINDOWEVENT_CLOSE included
          return false;
      }
    default:  // SDL_QUIT included: the close box changes nothing
      return false;
  }
}

int PollKeys(void* window, CellfontKeyEvent* events, int capacity) {
  SDL_Window* const shown = WindowOf(window).window.get();
  const SigpipeHeldBack held;
  int taken = 0;
  SDL_Event event;
  while (taken < capacity && SDL_PollEvent(&event)) {
    if (KeyEventOf(event, shown, events[taken])) ++taken;
  }
  return taken;
}

void SetTitle(void* window, const char* title) {
  const SigpipeHeldBack held;
  SDL_SetWindowTitle(WindowOf(window).window.get(), title);
}

void Close(void* window) { delete static_cast<SdlWindow*>(window); }

// Whether an SDL video driver draws where nobody sees it. SDL falls back to
// such a driver when no display server answers.
bool ShowsNothing(const char* driver) {
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
         std::strcmp(driver, "dummy") == 0;
}

bool IsSetInEnvironment(const char* name) {
  const char* const value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// SDL tries only the drivers of the display servers the environment names:
// probed without WAYLAND_DISPLAY, the Wayland library prints a line of its
// own when the session has no runtime folder. SDL_VIDEODRIVER, when set,
// still decides.
void TryNamedDisplayServersOnly() {
  const bool wayland = IsSetInEnvironment("WAYLAND_DISPLAY");
  const bool x11 = IsSetInEnvironment("DISPLAY");
  if (wayland && x11) return;
  if (wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  if (x11) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
}

// The display servers the environment names, as a user would set them.
std::string DisplayServersNamed() {
  std::string named;
  for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    if (!IsSetInEnvironment(variable)) continue;
    if (!named.empty()) named += " or ";
    named += std::string(variable) + "=" + std::getenv(variable);
  }
  return named.empty() ? "no display server named" : named;
}

// Writes what failed and the detail into the reason buffer.
void SayWhyNot(char* reason, size_t size, const char* what, const char* detail) {
  if (reason != nullptr && size > 0) std::snprintf(reason, size, "%s%s", what, detail);
}

}  // namespace

}  // namespace cellfont

// The window module's entry point (see canvas/window_entry.h); the only symbol
// the module exports. No exception leaves it.
extern "C" __attribute__((visibility("default"))) int cellfont_open_window_v2(
    int width, int height, CellfontWindowCalls* calls, char* reason, size_t reasonSize) noexcept {
  using namespace cellfont;
  try {
    // Leave SIGINT and SIGTERM alone (SDL would turn them into an ignored quit
    // event), and draw through the window system's own framebuffer.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    TryNamedDisplayServersOnly();
    // In place before SDL opens the connection, so no moment of it is uncovered.
    auto lostDisplay = std::make_unique<LostDisplayHandler>();
    const SigpipeHeldBack held;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      const std::string what = "SDL cannot start its video on " + DisplayServersNamed() + ": ";
      SayWhyNot(reason, reasonSize, what.c_str(), SDL_GetError());
      SDL_Quit();
      return 0;
    }
    if (ShowsNothing(SDL_GetCurrentVideoDriver())) {
      const std::string driver =
          SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "no";
      SayWhyNot(reason, reasonSize, "SDL reaches no display server, only its ",
                (driver + " driver").c_str());
      SDL_Quit();
      return 0;
    }
    WindowHandle window(SDL_CreateWindow(kDefaultTitle, SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                         SDL_WINDOWPOS_CENTERED_DISPLAY(0), width, height,
                                         SDL_WINDOW_SHOWN));
    if (window == nullptr) {
      SayWhyNot(reason, reasonSize, "SDL cannot make the window: ", SDL_GetError());
      SDL_Quit();
      return 0;
    }
    auto open = std::make_unique<SdlWindow>(SdlWindow{std::move(lostDisplay), std::move(window)});
    *calls = CellfontWindowCalls{open.release(), &ShowPixels, &PollKeys, &SetTitle, &Close};
    return 1;
  } catch (const std::exception& error) {
    SayWhyNot(reason, reasonSize, "the window module failed: ", error.what());
    return 0;
  }
}
