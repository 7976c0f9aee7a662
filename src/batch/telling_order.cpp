#include "batch/telling_order.h"

#include <array>

namespace cellfont {
namespace {

// First come the characters that most often show that a size cannot be
// accepted: those reaching furthest down (g q y p j, brackets), then those
// with the most fringe; last come the codes fonts seldom have (the controls
// 127 to 160). Measured on the fonts of Debian's font packages, this order
// draws about a fifth fewer glyphs than code order. Any order gives the same
// results; codes not listed here follow in ascending order.
constexpr std::array kTellingCodes = {
    103, 113, 121, 112, 106, 123, 124, 125, 166, 64,  81,  91,  93,  161, 40,  41,  44,  167, 59,
    36,  74,  162, 95,  87,  92,  47,  102, 77,  48,  37,  38,  56,  83,  75,  54,  51,  67,  71,
    86,  53,  82,  115, 174, 169, 165, 78,  109, 66,  107, 68,  79,  88,  101, 69,  100, 35,  65,
    72,  85,  52,  90,  111, 89,  98,  50,  163, 120, 70,  97,  118, 104, 119, 80,  63,  99,  57,
    122, 110, 55,  117, 116, 114, 76,  49,  84,  73,  108, 105, 33,  58,  46,  43,  171, 42,  164,
    62,  60,  170, 176, 61,  126, 94,  45,  172, 173, 34,  175, 168, 96,  39,  135, 138, 142, 158,
    134, 140, 154, 156, 131, 159, 153, 137, 139, 147, 155, 149, 132, 151, 152, 150, 148, 145, 136,
    146, 133, 130, 32,  127, 128, 129, 141, 143, 144, 157, 160,
};

}  // namespace

std::vector<int> TellingOrder(const Geometry& geometry) {
  std::vector<int> order;
  std::vector<bool> taken(geometry.codes.size(), false);
  for (const int code : kTellingCodes) {
    if (const int index = geometry.IndexOf(code); index >= 0) {
      order.push_back(index);
      taken[index] = true;
    }
  }
  for (int index = 0; index < geometry.codeCount(); ++index) {
    if (!taken[index]) order.push_back(index);
  }
  return order;
}

}  // namespace cellfont
