#ifndef CELLFONT_CANVAS_WINDOW_ENTRY_H
#define CELLFONT_CANVAS_WINDOW_ENTRY_H

/* What the program and its window module (cellfont-window.so) agree on, in
 * plain C: nothing of either side's C++ library crosses between them, so the
 * module may be built with another compiler or runtime. The entry point's name
 * carries the version of this interface: a module left over from another
 * build is refused instead of called with the wrong types. Raise the version
 * whenever anything here changes. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What happened to the keyboard, as the window tells it. Key codes are
 * Windows virtual-key numbers 1 to 255. */
enum CellfontKeyEventKind {
  CELLFONT_KEY_DOWN = 1,     /* a key went down (keyboard repeat included) */
  CELLFONT_KEY_UP = 2,       /* a key went up */
  CELLFONT_FOCUS_CHANGED = 3 /* focus moved to or from another program's window */
};

struct CellfontKeyEvent {
  int kind; /* a CellfontKeyEventKind */
  int code; /* the key's code; 0 for a focus change or a key of no use */
};

/* A window, as its calls. Each takes the window's own state, `window`. */
struct CellfontWindowCalls {
  void* window;
  /* Shows `height` rows of `width` pixels packed 0x00RRGGBB, rows `pitch`
   * bytes apart, top row first. */
  void (*show_pixels)(void* window, const uint32_t* pixels, int width, int height, int pitch);
  /* Takes up to `capacity` waiting window events into `events`, oldest first;
   * returns how many it took (fewer than `capacity`: none is left waiting). */
  int (*poll_keys)(void* window, struct CellfontKeyEvent* events, int capacity);
  /* The window's title, in UTF-8. */
  void (*set_title)(void* window, const char* title);
  /* Closes the window and frees its state; no call follows. */
  void (*close)(void* window);
};

/* The module's one entry point: opens a width × height window centred on the
 * primary desktop and fills `calls`, returning 1; or returns 0 and writes why
 * not into `reason` (one line, at most `reason_size` bytes with its NUL). */
typedef int (*CellfontOpenWindow)(int width, int height, struct CellfontWindowCalls* calls,
                                  char* reason, size_t reason_size);
#define CELLFONT_OPEN_WINDOW_ENTRY "cellfont_open_window_v2"

#ifdef __cplusplus
}
#endif

#endif
