/*
 * Judges a size by its ink reach, its fringe count and the best so far, without changing any of
 * them. AcceptsSize decides on complete figures, CertainlyRejected on partial ones, so the latter
 * may reject only what the former would refuse.
 */
#include "batch/size_rule.h"

namespace cellfont {
namespace {

bool HasInk(const SizeMeasure& size) { return size.maxInkX > 0 || size.maxInkY > 0; }

}  // namespace

bool MeasuresSizeNotTakenAsAsked(const Geometry& geometry) {
  return geometry.selection == SizeSelection::kSpecified;
}

bool SizeFitsCell(const Geometry& geometry, const SizeMeasure& size) {
  return geometry.FitsCell(size.maxInkX, size.maxInkY) && !size.inkOutside;
}

bool AcceptsSize(const Geometry& geometry, const SizeMeasure& size, const FontResult& best) {
  const bool fitsCell = SizeFitsCell(geometry, size);
  if (geometry.selection == SizeSelection::kCrispest) {
    // Sizes come smallest first: a tie goes to the later, larger one.
    return fitsCell && HasInk(size) && size.grayCount <= best.bestGrayCount;
  }
  // Going further in one direction is enough: 9 by 11 passes against a best of 8 by 12.
  const bool reachesFurther = size.maxInkX > best.bestMaxInkX || size.maxInkY > best.bestMaxInkY;
  const bool lessFringe = size.grayCount < best.bestGrayCount;
  return fitsCell && reachesFurther && lessFringe;
}

// Too little reach or ink is no ground for rejection yet, as later characters may add it. With a
// best count of 10, reaching 10 ends a size under the specified rule, but under crispest only 11
// does, since a tie still wins there.
bool CertainlyRejected(const Geometry& geometry, const SizeMeasure& size, const FontResult& best) {
  if (!SizeFitsCell(geometry, size)) return true;
  if (geometry.selection == SizeSelection::kCrispest) return size.grayCount > best.bestGrayCount;
  return size.grayCount >= best.bestGrayCount;
}

}  // namespace cellfont
