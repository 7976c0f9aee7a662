// The start-up baseline of bench/process_bench.py: a C++ program that links
// what cellfont links for any run, FreeType and the shared C++ runtime, and
// returns at once. An empty run of cellfont is judged against it: what it
// costs beyond this is the program's own start-up.
//
//   startup_baseline

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

int main(int argc, char** argv) {
  // Both libraries in use, so that no linker drops either: a FreeType
  // function's address and a string the C++ runtime may allocate.
  volatile auto init = &FT_Init_FreeType;
  const std::string name(argv[0]);
  return init != nullptr && argc > 0 && !name.empty() ? 0 : 1;
}
