// A window module for tests/canvas/window_module_test.cpp: it opens no window,
// but answers the program's calls as the interface allows, and records them
// where the test reads them (fake_window_record). What it does depends on the
// width asked for:
//   kWidthRefusedLongReason  refuses, filling the whole reason buffer, no NUL
//   kWidthRefusedNoReason    refuses and says nothing
//   kWidthIncomplete         "opens" a window whose set_title is missing
//   any other                opens a window whose poll_keys hands out the
//                            script of fake_window_script, a batch at a time

#include "fake_window_module.h"

#include <cstring>

#include "canvas/window_entry.h"

namespace {

FakeWindowRecord record;
FakeWindowScript script;
int window;  // the state the calls are given; its address is the window

void ShowPixels(void* state, const uint32_t* pixels, int width, int height, int pitch) {
  if (state != &window) return;
  ++record.shown;
  record.lastWidth = width;
  record.lastHeight = height;
  record.lastPitch = pitch;
  record.lastCorner = pixels[0];
}

int PollKeys(void* state, CellfontKeyEvent* events, int capacity) {
  if (state != &window) return 0;
  ++record.polls;
  int taken = 0;
  while (taken < capacity && script.next < script.count)
    events[taken++] = script.events[script.next++];
  return taken;
}

void SetTitle(void* state, const char* title) {
  if (state != &window) return;
  std::strncpy(record.title, title, sizeof record.title - 1);
}

void Close(void* state) {
  if (state == &window) ++record.closed;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) FakeWindowRecord* fake_window_record() {
  return &record;
}

extern "C" __attribute__((visibility("default"))) FakeWindowScript* fake_window_script() {
  return &script;
}

extern "C" __attribute__((visibility("default"))) int cellfont_open_window_v2(
    int width, int height, CellfontWindowCalls* calls, char* reason, size_t reasonSize) {
  ++record.opened;
  (void)height;
  if (width == kWidthRefusedLongReason) {
    std::memset(reason, 'x', reasonSize);
    return 0;
  }
  if (width == kWidthRefusedNoReason) return 0;
  *calls = CellfontWindowCalls{&window, &ShowPixels, &PollKeys, &SetTitle, &Close};
  if (width == kWidthIncomplete) calls->set_title = nullptr;
  return 1;
}
