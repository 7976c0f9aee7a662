#pragma once

#include <memory>

namespace cellfont {

class TImageFont;

// Blend modes.
enum BlendMode : int {
  MASKBLEND = 1,   // texels of alpha below one half are skipped, the rest drawn opaque
  SOLIDBLEND = 2,  // drawn opaque
  ALPHABLEND = 3,  // source · α + destination · (1 − α)
};

// The canvas's one record of drawing settings.
//
// Colour channels (the drawing, clear and mask colours) are kept as given;
// whatever draws with them clamps each to 0..255, so SetColor(300, -5, 128)
// fills, clears and tints images alike with (255, 0, 128).
struct TDrawingState {
  int color_red = 255, color_green = 255, color_blue = 255;
  float color_alpha = 1.0f;
  int clscolor_red = 0, clscolor_green = 0, clscolor_blue = 0;
  float line_width = 1.0f;
  float tform_rot = 0.0f, tform_scale_x = 1.0f, tform_scale_y = 1.0f;
  float tform_ix = 1.0f, tform_iy = 0.0f, tform_jx = 0.0f, tform_jy = 1.0f;
  int viewport_x = 0, viewport_y = 0, viewport_w = 0, viewport_h = 0;
  float origin_x = 0.0f, origin_y = 0.0f;
  float handle_x = 0.0f, handle_y = 0.0f;  // stored negated
  std::shared_ptr<TImageFont> image_font;  // the font DrawString uses
  int blend_mode = MASKBLEND;

  // Sets rotation (degrees) and scale and derives the 2 × 2 transform.
  void SetTransform(float rotation, float scaleX, float scaleY);
};

}  // namespace cellfont
