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
// descriptor, BDF, GFX header, LVGL font, then the page, which needs every
// font's files, and last the summary, which names every file the others wrote.
TEST(SinksFor, OneWriterPerOutputAskedForInWritingOrder) {
  struct Case {
    Outputs outputs;
    std::vector<const std::type_info*> sinks;
  };
  const Case cases[] = {
      {{}, {}},
      {{.fnt = true}, {&typeid(BmFontSink)}},
      {{.bdf = true}, {&typeid(BdfSink)}},
      {{.gfx = true}, {&typeid(GfxFontSink)}},
      {{.lvgl = true}, {&typeid(LvglFontSink)}},
      {{.preview = true}, {&typeid(PreviewSink)}},
      {{.summary = "summary.json"}, {&typeid(SummarySink)}},
      {{.fnt = true, .bdf = true, .gfx = true, .lvgl = true, .preview = true, .summary = "-"},
       {&typeid(BmFontSink), &typeid(BdfSink), &typeid(GfxFontSink), &typeid(LvglFontSink),
        &typeid(PreviewSink), &typeid(SummarySink)}},
  };
  testing::RecordingEvents events;
  for (const Case& c : cases) {
    ProgramConfig program;
    program.outputs = c.outputs;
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
