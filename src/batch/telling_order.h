#pragma once

#include <vector>

#include "batch/geometry.h"

namespace cellfont {

// The positions of the geometry's codes in the order in which a size that may
// stop early is measured: first the characters that most often show that a
// size cannot be accepted, then the rest. Every position comes exactly once.
std::vector<int> TellingOrder(const Geometry& geometry);

}  // namespace cellfont
