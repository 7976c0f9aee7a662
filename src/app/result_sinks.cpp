#include "app/result_sinks.h"

#include "app/run_summary.h"
#include "export/bdf.h"
#include "export/bmfont.h"
#include "export/gfx_font.h"
#include "export/lvgl_font.h"
#include "export/preview_page.h"

namespace cellfont {

std::vector<std::unique_ptr<ResultSink>> SinksFor(const ProgramConfig& program, RunEvents& events) {
  std::vector<std::unique_ptr<ResultSink>> sinks;
  if (program.fnt) {
    sinks.push_back(std::make_unique<BmFontSink>(program.geometry, program.fntForm, events));
  }
  if (program.bdf) sinks.push_back(std::make_unique<BdfSink>(program.geometry, events));
  if (program.gfx) sinks.push_back(std::make_unique<GfxFontSink>(program.geometry, events));
  if (program.lvgl) {
    sinks.push_back(std::make_unique<LvglFontSink>(program.geometry, program.lvglBpp, events));
  }
  if (program.preview) {
    sinks.push_back(
        std::make_unique<PreviewSink>(program.run.outputFolder, program.geometry, events));
  }
  // Last, so that it sees the files every other writer made.
  if (!program.summary.empty()) {
    sinks.push_back(std::make_unique<SummarySink>(program, events));
  }
  return sinks;
}

}  // namespace cellfont
