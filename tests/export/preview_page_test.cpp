// GCC with AddressSanitizer takes members inside std::regex for uninitialised
// (GCC bug 105616); the build without sanitizers keeps the warning.
#if defined(__SANITIZE_ADDRESS__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "export/preview_page.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/recording_events.h"
#include "support/test_support.h"
#include "text/html_escape.h"

namespace cellfont {
namespace {

// Builds preview pages from font results filled in by hand and checks the HTML as plain text.
// MadeUpResult gives a result with predictable figures, WithCoverage narrows the characters it
// maps, PreviewOfResult or PreviewWithoutResult turns it into an entry, and PreviewPage turns the
// entries into one string. The tests pick that string apart with regular expressions and small
// scanners, so they depend on the exact markup, spacing and order of attributes. The fixture's
// tests share one listing of four entries; the sink test goes through Take and then Finish, and
// reads the page back from disk.
const std::string kHostile = "<img src=x onerror=alert(1)>";
// An HTML parser ends a script element at the first closing tag, even inside a JavaScript string.
// Unescaped, this text would close the page's script, start one of its own and open an HTML
// comment.
const std::string kBreakout = "</script><script>alert(1)</script><!--";

// ---------------------------------------------------------------- page

constexpr int kSpaceAdvance = 4;

FontResult MadeUpResult(const std::string& file, int grayCount) {
  FontResult result;
  result.file = file;
  result.bestSize = 15;
  result.bestMaxInkX = 5;
  result.bestMaxInkY = 9;
  result.bestGrayCount = grayCount;
  // Index 0 stands for code 32, so there are 176 - 32 + 1 = 145 entries. The width is the code's
  // last digit: 33 gives 3, and 40 gives 0, which covers a character with no width.
  for (int code = 32; code <= 176; ++code) result.widths.push_back(code % 10);
  result.maps.assign(result.widths.size(), true);
  // The space has no ink: it advances by the font's own advance.
  result.blankAdvances.assign(result.widths.size(), 0);
  // Only index 0, the space, gets an advance of its own. Its made-up width is 2, so the ink rule
  // would give 3; the different value 4 shows which of the two the page used.
  result.blankAdvances[0] = kSpaceAdvance;
  return result;
}

// Group 0 is the whole match, a higher number one bracketed part of it. In these patterns a dot
// does not match a line break, so a greedy (.*) stays on its line, and the elements it picks out
// must each stand on a line of their own.
std::vector<std::string> AllMatches(const std::string& text, const std::string& pattern,
                                    int group = 0) {
  std::vector<std::string> found;
  // The iterators keep a pointer to the regex, so it needs a name and must outlive the loop.
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    found.push_back((*it)[group].str());
  }
  return found;
}

// Returns the text after the first `open` up to the next `close`. A missing `open` gives an empty
// string, the same as nothing between the two.
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const size_t start = text.find(open);
  if (start == std::string::npos) return "";
  // Without a `close` this is npos, the length below becomes huge, and substr cuts it down to the
  // rest of the text.
  const size_t end = text.find(close, start + open.size());
  return text.substr(start + open.size(), end - start - open.size());
}

// The attributes of one start tag, each name="value"; a malformed one fails the test.
std::vector<std::pair<std::string, std::string>> Attributes(const std::string& tag) {
  std::vector<std::pair<std::string, std::string>> attributes;
  // Stops at the space before the first attribute, or at the closing bracket when the tag has
  // none. For <img src="x"> that is 4; the name then ends at 8, the value's closing quote is at
  // 11, and i moves to 12, the final bracket.
  size_t i = tag.find_first_of(" >");
  while (i < tag.size() && tag[i] == ' ') {
    const size_t nameEnd = tag.find_first_of("= >", i + 1);
    const std::string name = tag.substr(i + 1, nameEnd - i - 1);
    // A bare attribute such as async ends at a space or bracket instead of an equals sign. Leaving
    // the loop here keeps i on the space, so the check after the loop fails as well.
    if (tag[nameEnd] != '=') {
      ADD_FAILURE() << "attribute without a value in " << tag;
      break;
    }
    if (tag[nameEnd + 1] != '"') {
      ADD_FAILURE() << "unquoted attribute in " << tag;
      break;
    }
    const size_t valueEnd = tag.find('"', nameEnd + 2);
    attributes.emplace_back(name, tag.substr(nameEnd + 2, valueEnd - nameEnd - 2));
    // If the closing quote is missing, valueEnd is npos and i wraps round to 0. The loop then ends
    // at the tag's opening bracket, and the check below fails with the whole tag still unread.
    i = valueEnd + 1;
  }
  // Once every attribute is read, only the closing bracket may be left. The min keeps substr from
  // throwing when i is npos.
  EXPECT_EQ(tag.substr(std::min(i, tag.size())), ">") << tag;
  return attributes;
}

class PreviewPageTest : public ::testing::Test {
 protected:
  // Listing order: hostile result, plain no-result, plain result, hostile no-result.
  std::vector<PreviewEntry> entries{
      PreviewOfResult(MadeUpResult(kHostile + ".ttf", 175), Geometry::Default(), AdvanceRule::kInk,
                      "175_" + kHostile + ".png"),
      PreviewWithoutResult("DejaVuSans.ttf", "no result: best size 12 has 2031 fringe pixels"),
      PreviewOfResult(MadeUpResult("ProggyTiny.ttf", 0), Geometry::Default(), AdvanceRule::kInk,
                      "0_proggytiny.png"),
      PreviewWithoutResult(kBreakout + ".ttf", kBreakout + " & <b>bold</b>"),
  };
  // Members are initialised in the order they are declared, so this must stay below `entries`,
  // from which it is built.
  std::string page = PreviewPage(entries, Geometry::Default());
};

TEST_F(PreviewPageTest, ShowsHostileNamesAndVerdictsAsText) {
  // The only elements are the page's own: two atlases, two scripts, no comment.
  EXPECT_EQ(AllMatches(page, "<img ").size(), 2u);
  // The breakout text holds an opening and a closing script tag, so a single unescaped copy would
  // raise both counts above 2.
  EXPECT_EQ(AllMatches(page, "<script").size(), 2u);
  EXPECT_EQ(AllMatches(page, "</script>").size(), 2u);
  EXPECT_EQ(page.find("<!--"), std::string::npos);
  EXPECT_EQ(page.find(kHostile), std::string::npos);
  EXPECT_EQ(page.find(kBreakout), std::string::npos);

  // The group takes no opening angle bracket, so a title with raw markup in it would not match and
  // would be missing from the list.
  const std::vector<std::string> titles = AllMatches(page, "<h2 class=\"file\">([^<]*)</h2>", 1);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"&lt;img src=x onerror=alert(1)&gt;.ttf", "ProggyTiny.ttf"}));
  const std::vector<std::string> verdicts = AllMatches(page, "<li>(.*)</li>", 1);
  ASSERT_EQ(verdicts.size(), 2u);
  EXPECT_EQ(verdicts[0],
            "<span class=\"file\">DejaVuSans.ttf</span>: <span class=\"verdict\">no result: best "
            "size 12 has 2031 fringe pixels</span>");
  // The tail of the verdict is spelled out by hand, so the escaping of the ampersand and the
  // brackets is checked without relying on HtmlEscaped.
  EXPECT_EQ(verdicts[1], "<span class=\"file\">" + HtmlEscaped(kBreakout + ".ttf") +
                             "</span>: <span class=\"verdict\">" + HtmlEscaped(kBreakout) +
                             " &amp; &lt;b&gt;bold&lt;/b&gt;</span>");
}

TEST_F(PreviewPageTest, HasOnlyItsOwnAttributesAndFetchesNothingButTheAtlases) {
  // An event handler such as onerror is not in this set, so one that got into a tag would fail the
  // test. A new attribute in the page has to be added here.
  const std::set<std::string> known{
      "lang",       "charset",   "name",      "content", "id",    "type",   "value", "class",
      "spellcheck", "data-zoom", "data-font", "src",     "width", "height", "alt",   "href"};
  std::vector<std::string> urls;
  // Matches start tags only, as a closing tag or the doctype has no letter right after the
  // bracket. A raw closing bracket inside a value would cut the tag short, and Attributes would
  // report it.
  for (const std::string& tag : AllMatches(page, "<[a-z][^>]*>")) {
    for (const auto& [name, value] : Attributes(tag)) {
      EXPECT_TRUE(known.contains(name)) << name << " in " << tag;
      if (name == "src" || name == "href") urls.push_back(value);
    }
  }
  // The atlas name in percent-encoding: %3C and %3E for the angle brackets, %20 for the space, %3D
  // for the equals sign, %28 and %29 for the parentheses. Each atlas is expected twice, as both
  // src and href are collected.
  const std::string hostileUrl = "175_%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E.png";
  EXPECT_EQ(urls, (std::vector<std::string>{hostileUrl, hostileUrl, "0_proggytiny.png",
                                            "0_proggytiny.png"}));
  EXPECT_EQ(page.find("http"), std::string::npos);
  EXPECT_EQ(page.find("url("), std::string::npos);
  EXPECT_EQ(page.find("@import"), std::string::npos);
}

TEST_F(PreviewPageTest, CardsInListingOrderWithTheirFigures) {
  // The numbers count the cards, not the entries: ProggyTiny.ttf is at index 2 of the listing but
  // is card 1.
  EXPECT_EQ(AllMatches(page, "<section class=\"card\" data-font=\"(\\d)\">", 1),
            (std::vector<std::string>{"0", "1"}));
  EXPECT_NE(page.find("2 fonts with results, 2 fonts without."), std::string::npos);
  EXPECT_EQ(
      AllMatches(page, "<p class=\"figures\">(.*)</p>", 1),
      (std::vector<std::string>{"best size <b>15 px</b> · reach <b>5,9</b> · fringe <b>175</b>",
                                "best size <b>15 px</b> · reach <b>5,9</b> · fringe <b>0</b>"}));
  EXPECT_LT(page.find("ProggyTiny.ttf"), page.find("DejaVuSans.ttf"))
      << "fonts without results follow the cards";
}

// The advances are those of the exports: the ink's width and one, the space the font's own.
TEST_F(PreviewPageTest, EmbedsNamesWidthsAndAdvancesAsJsonThatCannotCloseItsScript) {
  // The text is cut at the first closing script tag, so a name that could end the script would
  // leave the JSON too short for the comparison below.
  const std::string json =
      Between(page, "<script type=\"application/json\" id=\"fonts\">", "</script>");
  EXPECT_EQ(json.find('<'), std::string::npos);
  std::string widths;
  std::string advances = std::to_string(kSpaceAdvance);
  for (int code = 32; code <= 176; ++code) {
    widths += (code > 32 ? "," : "") + std::to_string(code % 10);
    // Code 33 has width 3 and advance 4; code 40 has width 0 and still advances by 1.
    if (code > 32) advances += "," + std::to_string(code % 10 + 1);
  }
  const std::string figures =
      "\"widths\":[" + widths + "],\"advances\":[" + advances + "],\"fringe\":";
  EXPECT_EQ(json, "[{\"file\":" + ScriptJsonString(kHostile + ".ttf") + "," + figures +
                      "175,\"maps\":145,\"full\":true},\n{\"file\":\"ProggyTiny.ttf\"," + figures +
                      "0,\"maps\":145,\"full\":true}]");
}

// A font's coverage: it maps the measured codes from `first` to `last`.
FontResult WithCoverage(FontResult result, int first, int last,
                        FontStatus status = FontStatus::kMeasured) {
  // The flags in `maps` run parallel to the geometry's codes. The result comes in by value, so the
  // caller's own is left alone. A `first` above `last` maps nothing, as the range 1 to 0 does for
  // bad.ttf.
  const Geometry geometry = Geometry::Default();
  result.status = status;
  result.maps.assign(geometry.codes.size(), false);
  for (size_t index = 0; index < geometry.codes.size(); ++index) {
    result.maps[index] = geometry.codes[index] >= first && geometry.codes[index] <= last;
  }
  return result;
}

// The cards the page hides at first carry the class its filter shows them by;
// each font falls in one class at most, and the header counts them.
TEST(PreviewPageCoverageTest, ClassesAndCountsTheCardsTheFiltersHide) {
  const Geometry geometry = Geometry::Default();
  const std::vector<PreviewEntry> entries = {
      PreviewOfResult(WithCoverage(MadeUpResult("digits.ttf", 3), '0', '9'), geometry,
                      AdvanceRule::kInk, "a.png"),
      PreviewOfResult(WithCoverage(MadeUpResult("full.ttf", 9), 32, 176), geometry,
                      AdvanceRule::kInk, "b.png"),
      PreviewOfResult(WithCoverage(MadeUpResult("bad.ttf", 0), 1, 0, FontStatus::kUnreadable),
                      geometry, AdvanceRule::kInk, "c.png"),
      PreviewOfResult(WithCoverage(MadeUpResult("ascii.ttf", 7), 32, 126), geometry,
                      AdvanceRule::kInk, "d.png"),
      PreviewOfResult(WithCoverage(MadeUpResult("more.ttf", 5), 32, 126), geometry,
                      AdvanceRule::kInk, "e.png"),
  };
  const std::string page = PreviewPage(entries, geometry);
  // bad.ttf maps no character, so it lacks ASCII too, but it gets the built-in class alone and is
  // counted once.
  EXPECT_EQ(AllMatches(page, "<section class=\"([^\"]*)\" data-font=", 1),
            (std::vector<std::string>{"card no-ascii", "card", "card built-in", "card", "card"}));
  // The digits are 10 characters, and 32 to 126 makes 95. That is enough for a card without a
  // hiding class, though not for full coverage, which takes all 145.
  EXPECT_EQ(AllMatches(page, "<p class=\"coverage\">(.*)</p>", 1),
            (std::vector<std::string>{
                "maps <b>10/145</b> characters · lacks printable ASCII",
                "maps <b>145/145</b> characters · every printable one",
                "maps <b>0/145</b> characters · not a font FreeType can read: measured with the "
                "built-in font",
                "maps <b>95/145</b> characters", "maps <b>95/145</b> characters"}));
  EXPECT_NE(page.find("id=\"show-built-in\"> show the <b>1</b> measured with the built-in font"),
            std::string::npos);
  EXPECT_NE(page.find("id=\"show-no-ascii\"> show the <b>1</b> that lack printable ASCII"),
            std::string::npos);
  // Five cards less the one measured with the built-in font and the one lacking ASCII leaves 3.
  EXPECT_NE(page.find("<span id=\"shown\">3 of 5 shown</span>"), std::string::npos);
  EXPECT_EQ(AllMatches(page, "\"full\":(true|false)", 1),
            (std::vector<std::string>{"false", "true", "false", "false", "false"}));
  // The default order comes first in the list of orders.
  EXPECT_NE(page.find("<select id=\"sort\"><option value=\"best\">full coverage, then fewest "
                      "fringe pixels</option><option value=\"listing\">"),
            std::string::npos);
}

TEST(PreviewSinkTest, FindsAnAtlasInASubFolderOfTheOutput) {
  testing::TempDir dir;
  const Geometry geometry = Geometry::Default();
  testing::RecordingEvents events;
  PreviewSink sink(dir.path(), geometry, AdvanceRule::kInk, events);
  const FontResult result = WithCoverage(MadeUpResult("pixel fonts/Foo.ttf", 0), 32, 176);
  // The atlas file is named without its folder, which is passed separately. The page has to join
  // the two, because index.html lies one level above the atlas.
  EXPECT_TRUE(sink.Take(result, WrittenResult{.stem = (dir.path() / "pixel fonts/0_foo").string(),
                                              .folder = "pixel fonts",
                                              .atlasFile = "0_foo.png"}));
  std::vector<std::string> filesWritten;
  // The page is read back next, so the test stops here if it could not be written.
  ASSERT_TRUE(sink.Finish(filesWritten));
  EXPECT_EQ(filesWritten, std::vector<std::string>{(dir.path() / "index.html").string()});
  const std::string page = testing::ReadFile(dir.path() / "index.html");
  // The space is encoded, but the slash stays as the path separator.
  EXPECT_EQ(AllMatches(page, "src=\"([^\"]*)\"", 1),
            std::vector<std::string>{"pixel%20fonts/0_foo.png"});
  EXPECT_NE(page.find("<h2 class=\"file\">pixel fonts/Foo.ttf</h2>"), std::string::npos);
  EXPECT_EQ(events.err, "");
}

TEST(PreviewPageEmptyTest, AnEmptyRunStillGivesAWorkingPage) {
  const std::string page = PreviewPage({}, Geometry::Default());
  EXPECT_NE(page.find("0 fonts with results, 0 fonts without."), std::string::npos);
  // With no cards the data is still an empty array, since an empty element would not be valid
  // JSON.
  EXPECT_NE(page.find("<script type=\"application/json\" id=\"fonts\">[]</script>"),
            std::string::npos);
  EXPECT_EQ(page.find("no-results"), page.find(".no-results {") + 1) << "no empty list";
}

}  // namespace
}  // namespace cellfont
