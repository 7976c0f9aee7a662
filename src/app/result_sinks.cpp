/*
 * Builds the list of extra writers from the output settings: each setting is tested by itself, so
 * several writers can be active in one run, and a run that asks for none gets an empty list.
 */
#include "app/result_sinks.h"

#include "app/run_summary.h"
#include "export/bdf.h"
#include "export/bmfont.h"
#include "export/gfx_font.h"
#include "export/lvgl_font.h"
#include "export/preview_page.h"

namespace cellfont {

std::vector<std::unique_ptr<ResultSink>> SinksFor(const ProgramConfig& program, RunEvents& events) {
  const Outputs& outputs = program.outputs;
  const Geometry& geometry = program.geometry;
  // The order of the pushes below is the order of the list: with fnt, gfx and a summary set, it
  // holds BmFontSink, GfxFontSink, SummarySink.
  std::vector<std::unique_ptr<ResultSink>> sinks;
  const AdvanceRule advance = outputs.advance;
  if (outputs.fnt) {
    sinks.push_back(std::make_unique<BmFontSink>(geometry, advance, outputs.fntForm, events));
  }
  if (outputs.bdf) sinks.push_back(std::make_unique<BdfSink>(geometry, advance, events));
  if (outputs.gfx) sinks.push_back(std::make_unique<GfxFontSink>(geometry, advance, events));
  if (outputs.lvgl) {
    sinks.push_back(std::make_unique<LvglFontSink>(geometry, advance, outputs.lvglBpp, events));
  }
  if (outputs.preview) {
    sinks.push_back(
        std::make_unique<PreviewSink>(program.run.outputFolder, geometry, advance, events));
  }
  // Last, so that it sees the files every other writer made.
  if (!outputs.summary.empty()) sinks.push_back(std::make_unique<SummarySink>(program, events));
  return sinks;
}

}  // namespace cellfont
