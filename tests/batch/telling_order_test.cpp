#include "batch/telling_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace cellfont {
namespace {

Geometry WithCodes(std::vector<int> codes) {
  Geometry geometry = Geometry::Default();
  geometry.codes = std::move(codes);
  geometry.cellCount = geometry.codeCount();
  return geometry;
}

// Every measured position comes exactly once, whatever the codes: the order
// may change when a size stops, never which characters a full size measures.
TEST(TellingOrder, HoldsEveryPositionOnce) {
  std::vector<int> wide;
  for (int code = 0; code < 400; code += 3) wide.push_back(code);
  const Geometry geometries[] = {Geometry::Default(),
                                 WithCodes({65}),
                                 WithCodes({}),
                                 WithCodes({0x4E00, 0x4E01}),
                                 WithCodes({10, 32, 103, 0x20AC}),
                                 WithCodes(wide)};
  for (const Geometry& geometry : geometries) {
    SCOPED_TRACE(geometry.codeCount());
    std::vector<int> order = TellingOrder(geometry);
    std::sort(order.begin(), order.end());
    std::vector<int> every(geometry.codes.size());
    std::iota(every.begin(), every.end(), 0);
    EXPECT_EQ(order, every);
  }
}

// The characters that reject a size soonest come first (g, then q, y, p, j),
// the space and the seldom-mapped controls last; codes the order does not
// know follow all it knows, ascending.
TEST(TellingOrder, PutsTheTellingCharactersFirstAndUnknownCodesLast) {
  const Geometry geometry = WithCodes({10, 32, 65, 103, 106, 112, 113, 121, 160, 0x20AC});
  std::vector<int> codes;
  for (const int index : TellingOrder(geometry)) codes.push_back(geometry.codes[index]);
  EXPECT_EQ(codes, (std::vector<int>{103, 113, 121, 112, 106, 65, 32, 160, 10, 0x20AC}));

  const Geometry standard = Geometry::Default();
  const std::vector<int> order = TellingOrder(standard);
  EXPECT_EQ(standard.codes[order.front()], 'g');
  EXPECT_EQ(standard.codes[order.back()], 160);
}

}  // namespace
}  // namespace cellfont
