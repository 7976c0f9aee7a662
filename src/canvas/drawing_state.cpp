#include "canvas/drawing_state.h"

#include <cmath>
#include <numbers>

namespace cellfont {

namespace {

// Sine and cosine of an angle in degrees, exact at multiples of 90° so that
// quarter turns map pixel centres onto pixel centres.
void SinCosDegrees(double degrees, double& sine, double& cosine) {
  const double turns = degrees / 90.0;
  if (turns == std::floor(turns) && std::abs(turns) < 1e9) {
    static constexpr double kSin[4] = {0, 1, 0, -1};
    static constexpr double kCos[4] = {1, 0, -1, 0};
    const int quarter = static_cast<int>(std::fmod(std::fmod(turns, 4.0) + 4.0, 4.0));
    sine = kSin[quarter];
    cosine = kCos[quarter];
    return;
  }
  const double radians = degrees * std::numbers::pi / 180.0;
  sine = std::sin(radians);
  cosine = std::cos(radians);
}

}  // namespace

void TDrawingState::SetTransform(float rotation, float scaleX, float scaleY) {
  tform_rot = rotation;
  tform_scale_x = scaleX;
  tform_scale_y = scaleY;
  double sine = 0, cosine = 1;
  SinCosDegrees(rotation, sine, cosine);
  tform_ix = static_cast<float>(cosine * scaleX);
  tform_iy = static_cast<float>(-sine * scaleY);
  tform_jx = static_cast<float>(sine * scaleX);
  tform_jy = static_cast<float>(cosine * scaleY);
}

}  // namespace cellfont
