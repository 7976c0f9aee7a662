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
#include <memory>
#include <string>

#include "canvas/keyboard.h"
#include "canvas/raster.h"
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

class SdlWindowDisplay final : public Display {
 public:
  SdlWindowDisplay(std::unique_ptr<LostDisplayHandler> lostDisplay, WindowHandle window)
      : lostDisplay_(std::move(lostDisplay)), window_(std::move(window)) {}
  SdlWindowDisplay(const SdlWindowDisplay&) = delete;
  SdlWindowDisplay& operator=(const SdlWindowDisplay&) = delete;

  bool IsShown() const override { return IsOpen(); }

  void Show(const Raster& raster) override {
    if (!IsOpen()) return;
    const SigpipeHeldBack held;
    SDL_Surface* target = SDL_GetWindowSurface(window_.get());
    if (target == nullptr) return;
    // Raster pixels are 0x00RRGGBB words, which is SDL's RGB888.
    const std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> source(
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(raster.data()), raster.width(),
                                           raster.height(), 32, raster.width() * 4,
                                           SDL_PIXELFORMAT_RGB888),
        &SDL_FreeSurface);
    if (!source) return;
    SDL_BlitSurface(source.get(), nullptr, target, nullptr);
    SDL_UpdateWindowSurface(window_.get());
  }

  void PumpEvents(KeyboardState& keyboard) override {
    if (!IsOpen()) return;
    const SigpipeHeldBack held;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      switch (event.type) {
        case SDL_KEYDOWN:
          keyboard.KeyDown(VirtualKeyCode(event.key.keysym.sym));
          break;
        case SDL_KEYUP:
          keyboard.KeyUp(VirtualKeyCode(event.key.keysym.sym));
          break;
        case SDL_WINDOWEVENT:
          HandleWindowEvent(event.window, keyboard);
          break;
        default:  // SDL_QUIT included: the close box changes nothing
          break;
      }
    }
  }

  void SetTitle(const std::string& title) override {
    if (!IsOpen()) return;
    const SigpipeHeldBack held;
    SDL_SetWindowTitle(window_.get(), title.c_str());
  }

 private:
  bool IsOpen() const { return window_ != nullptr; }

  void HandleWindowEvent(const SDL_WindowEvent& event, KeyboardState& keyboard) {
    switch (event.event) {
      case SDL_WINDOWEVENT_FOCUS_GAINED:
      case SDL_WINDOWEVENT_FOCUS_LOST:
        keyboard.ClearAll();  // keys pressed in another program's window are not ours
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        SDL_UpdateWindowSurface(window_.get());  // the surface still holds the last frame
        break;
      default:  // SDL_WINDOWEVENT_CLOSE included
        break;
    }
  }

  // Declared first so it outlives the window's connection.
  std::unique_ptr<LostDisplayHandler> lostDisplay_;
  WindowHandle window_;
};

// Whether an SDL video driver draws where nobody sees it. SDL falls back to
// such a driver when no display server answers.
bool ShowsNothing(const char* driver) {
  const std::string name = driver != nullptr ? driver : "";
  return name.empty() || name == "offscreen" || name == "dummy";
}

}  // namespace

}  // namespace cellfont

// The window module's entry point (see canvas/window_entry.h); the only symbol
// the module exports.
extern "C" __attribute__((visibility("default"))) void cellfont_open_window_v1(
    int width, int height, cellfont::WindowOpening& opening) {
  using namespace cellfont;
  // Leave SIGINT and SIGTERM alone (SDL would turn them into an ignored quit
  // event), and draw through the window system's own framebuffer.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // In place before SDL opens the connection, so no moment of it is uncovered.
  auto lostDisplay = std::make_unique<LostDisplayHandler>();
  const SigpipeHeldBack held;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    opening.whyNot = std::string("SDL cannot start its video: ") + SDL_GetError();
    SDL_Quit();
    return;
  }
  if (ShowsNothing(SDL_GetCurrentVideoDriver())) {
    opening.whyNot = std::string("SDL reaches no display server, only its ") +
                     SDL_GetCurrentVideoDriver() + " driver";
    SDL_Quit();
    return;
  }
  WindowHandle window(SDL_CreateWindow(kDefaultTitle, SDL_WINDOWPOS_CENTERED_DISPLAY(0),
                                       SDL_WINDOWPOS_CENTERED_DISPLAY(0), width, height,
                                       SDL_WINDOW_SHOWN));
  if (window == nullptr) {
    opening.whyNot = std::string("SDL cannot make the window: ") + SDL_GetError();
    SDL_Quit();
    return;
  }
  opening.display = std::make_unique<SdlWindowDisplay>(std::move(lostDisplay), std::move(window));
}
