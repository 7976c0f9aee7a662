#include "app/result_sinks.h"

#include "export/bdf.h"
#include "export/bmfont.h"
#include "export/gfx_font.h"
#include "export/preview_page.h"

namespace cellfont {

std::vector<std::unique_ptr<ResultSink>> SinksFor(const Outputs& outputs, const Geometry& geometry,
                                                  const std::filesystem::path& outputFolder,
                                                  RunEvents& events) {
  std::vector<std::unique_ptr<ResultSink>> sinks;
  if (outputs.fnt) sinks.push_back(std::make_unique<BmFontSink>(geometry, outputs.fntForm, events));
  if (outputs.bdf) sinks.push_back(std::make_unique<BdfSink>(geometry, events));
  if (outputs.gfx) sinks.push_back(std::make_unique<GfxFontSink>(geometry, events));
  if (outputs.preview)
    sinks.push_back(std::make_unique<PreviewSink>(outputFolder, geometry, events));
  return sinks;
}

}  // namespace cellfont
