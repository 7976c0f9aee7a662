#include "app/result_sinks.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

#include "app/run_summary.h"
#include "export/bdf.h"
#include "export/bmfont.h"
#include "export/gfx_font.h"
#include "export/lvgl_font.h"
#include "export/preview_page.h"
#include "support/recording_events.h"

namespace cellfont {
namespace {

// The writers the options ask for, each once, in the order they write a font:
// descriptor, BDF, GFX, LVGL, then the page, which needs every font's files,
// and last the summary, which names every file the others wrote.
TEST(SinksFor, OneWriterPerOutputAskedForInWritingOrder) {
  struct Case {
    bool fnt;
    bool bdf;
    bool preview;
    bool gfx;
    bool lvgl;
    bool summary;
    std::vector<const std::type_info*> sinks;
  };
  const Case cases[] = {
      {false, false, false, false, false, false, {}},
      {true, false, false, false, false, false, {&typeid(BmFontSink)}},
      {false, true, false, false, false, false, {&typeid(BdfSink)}},
      {false, false, true, false, false, false, {&typeid(PreviewSink)}},
      {false, false, false, false, true, false, {&typeid(LvglFontSink)}},
      {false, false, false, false, false, true, {&typeid(SummarySink)}},
      {true,
       true,
       true,
       false,
       false,
       false,
       {&typeid(BmFontSink), &typeid(BdfSink), &typeid(PreviewSink)}},
      {true,
       true,
       true,
       true,
       true,
       true,
       {&typeid(BmFontSink), &typeid(BdfSink), &typeid(GfxFontSink), &typeid(LvglFontSink),
        &typeid(PreviewSink), &typeid(SummarySink)}},
  };
  testing::RecordingEvents events;
  for (const Case& c : cases) {
    ProgramConfig program;
    program.fnt = c.fnt;
    program.bdf = c.bdf;
    program.preview = c.preview;
    program.gfx = c.gfx;
    program.lvgl = c.lvgl;
    program.summary = c.summary ? "summary.json" : "";
    const std::vector<std::unique_ptr<ResultSink>> sinks = SinksFor(program, events);
    ASSERT_EQ(sinks.size(), c.sinks.size());
    for (size_t i = 0; i < sinks.size(); ++i) {
      const ResultSink& sink = *sinks[i];
      EXPECT_EQ(typeid(sink), *c.sinks[i]) << i;
    }
  }
}

}  // namespace
}  // namespace cellfont
