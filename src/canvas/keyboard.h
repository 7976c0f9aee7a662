#pragma once

#include <array>

namespace cellfont {

// Key codes as the program polls them (Windows virtual-key numbering).
constexpr int KEY_ESCAPE = 27;

// A down flag and a hit counter for every key code 1 to 255.
class KeyboardState {
 public:
  // A key going down while up counts one hit; keyboard repeat does not.
  void KeyDown(int code);
  void KeyUp(int code);
  // Focus moved between the canvas window and another program's window.
  void ClearAll();
  // The hits since the previous take of this key; resets the counter.
  int TakeHits(int code);
  bool IsDown(int code) const;

 private:
  std::array<bool, 256> down_{};
  std::array<int, 256> hits_{};
};

}  // namespace cellfont
