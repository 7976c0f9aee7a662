/*
 * Turns key events into a held flag and a hit count per key, which polling reads and resets; codes
 * outside 1 to 255 are ignored.
 */
#include "canvas/keyboard.h"

namespace cellfont {

namespace {

bool IsKeyCode(int code) { return code >= 1 && code <= 255; }

}  // namespace

void KeyboardState::KeyDown(int code) {
  if (!IsKeyCode(code) || down_[code]) return;  // keyboard repeat
  down_[code] = true;
  ++hits_[code];
}

void KeyboardState::KeyUp(int code) {
  if (IsKeyCode(code)) down_[code] = false;
}

// A key still held through this counts a new hit at its next KeyDown.
void KeyboardState::ClearAll() {
  down_.fill(false);
  hits_.fill(0);
}

int KeyboardState::TakeHits(int code) {
  if (!IsKeyCode(code)) return 0;
  const int hits = hits_[code];
  hits_[code] = 0;
  return hits;
}

bool KeyboardState::IsDown(int code) const { return IsKeyCode(code) && down_[code]; }

}  // namespace cellfont
