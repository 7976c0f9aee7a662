// cellfont: turns every TrueType font in "fonts" into a bitmap font atlas and
// a width table in "output", both beside the program file.

#include <csignal>
#include <cstdio>
#include <string>

#include "batch/batch_run.h"
#include "batch/font_folder.h"
#include "batch/size_trial.h"
#include "batch/startup.h"
#include "canvas/canvas.h"
#include "imagefont/image_font.h"

namespace {

constexpr int kCanvasSize = 512;
constexpr int kFrameRate = 60;

}  // namespace

int main() {
  using namespace cellfont;
  InstallFaultHandler();
  // A file that outgrows the size limit then fails to write instead of killing the run.
  std::signal(SIGXFSZ, SIG_IGN);

  std::string error;
  if (!EnterProgramFolder(error)) {
    std::fprintf(stderr, "cellfont: %s\n", error.c_str());
    return 1;
  }

  Canvas canvas(kCanvasSize, kCanvasSize, kFrameRate,
                OpenWindowOrHeadless(kCanvasSize, kCanvasSize));
  canvas.SetBlendMode(ALPHABLEND);
  UseImageFont(canvas, nullptr);
  BatchRun run(canvas);

  WalkFontFolder("fonts", [&run](const std::string& name) { ProcessFont(run, name); });
  return run.resultFileFailed ? 1 : 0;
}
