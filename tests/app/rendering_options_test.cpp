/*
 * Feeds tables of --hinting and --render values to ReadRenderingOptions and checks what comes
 * back. Accepted values must return true and land in the geometry as a list of hintings and one
 * render mode; refused ones must return false and give exactly the expected error text. An option
 * that was not given is std::nullopt, which is distinct from an empty string.
 */
#include "app/rendering_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cellfont {
namespace {

TEST(ReadRenderingOptions, ReadsHintingListsAndRenderModes) {
  struct Case {
    std::optional<std::string> hinting;
    std::optional<std::string> render;
    std::vector<Hinting> hintings;
    RenderMode mode;
  };
  // With neither option given the result is auto hinting and threshold rendering. A list keeps the
  // order it was typed in: "none,light,auto,native" comes back as those four in that order.
  const Case cases[] = {
      {std::nullopt, std::nullopt, {Hinting::kAuto}, RenderMode::kThreshold},
      {"native", std::nullopt, {Hinting::kNative}, RenderMode::kThreshold},
      {"light", "gray", {Hinting::kLight}, RenderMode::kGray},
      {"none", "mono", {Hinting::kNone}, RenderMode::kMono},
      {std::nullopt, "mono", {Hinting::kAuto}, RenderMode::kMono},
      {"auto,native,none",
       "threshold",
       {Hinting::kAuto, Hinting::kNative, Hinting::kNone},
       RenderMode::kThreshold},
      {"none,light,auto,native",
       std::nullopt,
       {Hinting::kNone, Hinting::kLight, Hinting::kAuto, Hinting::kNative},
       RenderMode::kThreshold},
  };
  for (const Case& c : cases) {
    // A fresh geometry for each case, so that values read in an earlier one cannot make a later
    // one pass.
    Geometry geometry = Geometry::Default();
    std::string error;
    EXPECT_TRUE(ReadRenderingOptions(c.hinting, c.render, geometry, error)) << error;
    EXPECT_EQ(geometry.hintings, c.hintings) << c.hinting.value_or("-");
    EXPECT_EQ(geometry.render, c.mode) << c.render.value_or("-");
  }
}

// One line naming the option and the value; light hinting has no monochrome target.
TEST(ReadRenderingOptions, RefusesMalformedValuesWithOneLine) {
  struct Case {
    std::optional<std::string> hinting;
    std::optional<std::string> render;
    std::string error;
  };
  const std::string notHinting =
      ": not auto, native, light or none, or a comma list of them, each once";
  // Names are matched by case, a comma is the only separator, and an empty or repeated entry
  // spoils the whole list. The last two cases depend on both options together: "light" is accepted
  // with "gray" in the test above and refused only beside "mono".
  const Case cases[] = {
      {"", std::nullopt, "--hinting " + notHinting},
      {"Auto", std::nullopt, "--hinting Auto" + notHinting},
      {"auto,", std::nullopt, "--hinting auto," + notHinting},
      {",auto", std::nullopt, "--hinting ,auto" + notHinting},
      {"auto,,none", std::nullopt, "--hinting auto,,none" + notHinting},
      {"auto native", std::nullopt, "--hinting auto native" + notHinting},
      {"native,native", std::nullopt, "--hinting native,native" + notHinting},
      {std::nullopt, "grey", "--render grey: not threshold, mono or gray"},
      {std::nullopt, "mono,gray", "--render mono,gray: not threshold, mono or gray"},
      {"light", "mono",
       "--hinting light: light hinting has no monochrome target; with --render mono use auto, "
       "native or none"},
      {"auto,light", "mono",
       "--hinting auto,light: light hinting has no monochrome target; with --render mono use "
       "auto, native or none"},
  };
  for (const Case& c : cases) {
    Geometry geometry = Geometry::Default();
    std::string error;
    EXPECT_FALSE(ReadRenderingOptions(c.hinting, c.render, geometry, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace cellfont
