/*
 * Exercises finding, loading and using the window module, with a fake module in the place of a
 * real window. The search cases lay out a temporary installation and ask the process's own memory
 * map which file was taken. The display cases open the fake a second time to reach two structures
 * inside it: the script feeds events in, and the record shows which calls arrived. Both are reset
 * before a case relies on them, since what earlier calls left there would spoil the counts.
 */
#include "canvas/window_module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "canvas/fake_window_module.h"
#include "canvas/keyboard.h"
#include "canvas/raster.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;

// Whether the file is mapped into this process: the loader took it.
bool IsMapped(const fs::path& file) {
  std::ifstream maps("/proc/self/maps");
  // The map lists resolved paths, so symbolic links on the way to the temporary folder have to be
  // resolved before comparing.
  const std::string canonical = fs::weakly_canonical(file).string();
  for (std::string line; std::getline(maps, line);) {
    // The path ends its line. The space in front anchors it, so a longer path that merely ends the
    // same way does not match.
    if (line.ends_with(" " + canonical)) return true;
  }
  return false;
}

// An installed layout, <root>/bin and <root>/lib/cellfont, each with the
// module file of the case or none.
TEST(WindowModuleTest, FoundBesideTheProgramFirstThenInLibCellfont) {
  // kGarbage cannot be loaded at all, while kForeign is a real library that lacks the entry
  // function, so the two fail at different steps.
  enum Source { kNone, kModule, kGarbage, kForeign };
  // In first-found-fails a good module waits in lib/cellfont and is still not used: a file that
  // exists but cannot be loaded ends the search.
  const struct Case {
    const char* name;
    Source beside, inLib;
    const char* where;  // the folder whose module is loaded, or null
    const char* error;  // what the reason says, when none is
  } cases[] = {
      {"beside", kModule, kNone, "bin", nullptr},
      {"in-lib", kNone, kModule, "lib/cellfont", nullptr},
      {"beside-first", kModule, kModule, "bin", nullptr},
      {"first-found-fails", kGarbage, kModule, nullptr, "bin/cellfont-window.so"},
      {"foreign", kNone, kForeign, nullptr,
       "cellfont-window.so is not a window module of this program (no cellfont_open_window_v2)"},
      {"none", kNone, kNone, nullptr, "cellfont-window.so is neither in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::TempDir root;
    const fs::path bin = root.path() / "bin", lib = root.path() / "lib" / "cellfont";
    fs::create_directories(bin);
    fs::create_directories(lib);
    const auto place = [](Source source, const fs::path& folder) {
      const fs::path target = folder / kWindowModuleName;
      if (source == kModule) fs::copy_file(CELLFONT_FAKE_WINDOW_MODULE, target);
      if (source == kForeign) fs::copy_file(CELLFONT_FAULT_INJECT, target);
      if (source == kGarbage) std::ofstream(target) << "garbage";
    };
    place(c.beside, bin);
    place(c.inLib, lib);

    WindowModule module;
    std::string error;
    const bool found = FindWindowModule(bin, module, error);
    EXPECT_EQ(found, c.where != nullptr) << error;
    if (c.where != nullptr) {
      EXPECT_TRUE(IsMapped(root.path() / c.where / kWindowModuleName));
      // Declared after module and so destroyed before it, while the library that its calls go to
      // is still loaded.
      std::unique_ptr<Display> display;
      EXPECT_TRUE(module.Open(640, 480, display, error)) << error;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    // This text depends on the temporary folder, so the table holds a fixed part of it and the
    // whole is compared here. The second folder must be named without a detour through bin.
    if (std::string(c.name) == "none") {
      EXPECT_EQ(error, "cellfont-window.so is neither in " + bin.string() + " nor in " +
                           (root.path() / "lib" / "cellfont").string());
    }
  }
}

// The module's calls, as the program's display makes them through the C interface.
class ModuleDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(WindowModule::Load(CELLFONT_FAKE_WINDOW_MODULE, module_, error)) << error;
    // Opening a file that is already loaded gives the same copy again, so the two pointers reach
    // the very variables that the module works on. They stay valid as long as module_ keeps the
    // library loaded.
    SharedLibrary same;
    ASSERT_TRUE(SharedLibrary::Open(CELLFONT_FAKE_WINDOW_MODULE, same, error)) << error;
    record_ = same.Find<FakeWindowRecordEntry>("fake_window_record")();
    script_ = same.Find<FakeWindowScriptEntry>("fake_window_script")();
    *record_ = FakeWindowRecord();
    *script_ = FakeWindowScript();
  }

  // Appends at count, while the fake reads from next; the two are equal once all events have been
  // delivered.
  void Script(int kind, int code, int times = 1) {
    for (int i = 0; i < times; ++i) script_->events[script_->count++] = {kind, code};
  }

  WindowModule module_;
  FakeWindowRecord* record_ = nullptr;
  FakeWindowScript* script_ = nullptr;
};

TEST_F(ModuleDisplayTest, PixelsTitleAndKeysCrossAndTheWindowIsClosedOnce) {
  std::unique_ptr<Display> display;
  std::string error;
  ASSERT_TRUE(module_.Factory()(640, 480, display, error)) << error;
  ASSERT_NE(display, nullptr);
  EXPECT_TRUE(display->IsShown());

  Raster raster(3, 2);
  raster.Set(0, 0, 0x123456);
  display->Show(raster);
  EXPECT_EQ(record_->shown, 1);
  EXPECT_EQ(record_->lastWidth, 3);
  EXPECT_EQ(record_->lastHeight, 2);
  // Three pixels of four bytes each make a row of 12 bytes.
  EXPECT_EQ(record_->lastPitch, 12);
  EXPECT_EQ(record_->lastCorner, 0x123456u);

  display->SetTitle("cellfont — 12 px");
  EXPECT_STREQ(record_->title, "cellfont — 12 px");

  // More events than one poll takes: a held key repeating, others before and
  // after a change of focus, which forgets what was pressed before it.
  Script(CELLFONT_KEY_DOWN, 'A', 40);
  Script(CELLFONT_KEY_UP, 'A');
  Script(CELLFONT_KEY_DOWN, KEY_ESCAPE);
  Script(CELLFONT_FOCUS_CHANGED, 0);
  Script(CELLFONT_KEY_DOWN, 'C');
  Script(CELLFONT_KEY_DOWN, 'D');
  Script(CELLFONT_KEY_UP, 'D');
  KeyboardState keyboard;
  display->PumpEvents(keyboard);
  EXPECT_EQ(script_->next, script_->count);
  // The script holds 40 + 6 = 46 events, more than one poll returned, so a single PumpEvents has
  // to poll again to empty it.
  EXPECT_EQ(record_->polls, 2);
  EXPECT_EQ(keyboard.TakeHits('A'), 0);
  EXPECT_EQ(keyboard.TakeHits(KEY_ESCAPE), 0);
  EXPECT_TRUE(keyboard.IsDown('C'));
  EXPECT_EQ(keyboard.TakeHits('C'), 1);
  // Pressed and released within one pump, the key is no longer down but still counts as a hit, so
  // a short tap is not lost.
  EXPECT_FALSE(keyboard.IsDown('D'));
  EXPECT_EQ(keyboard.TakeHits('D'), 1);

  EXPECT_EQ(record_->closed, 0);
  display.reset();
  EXPECT_EQ(record_->closed, 1);
}

TEST_F(ModuleDisplayTest, AWindowRefusedSaysWhyInOneLine) {
  // The first two widths yield no window, so there is nothing to close. The incomplete one does
  // make a window, which has to be closed again although no display is handed out.
  const struct {
    int width;
    std::string error;
    int closed;
  } cases[] = {
      {kWidthRefusedLongReason, std::string(511, 'x'), 0},
      {kWidthRefusedNoReason, "the window module made no window", 0},
      {kWidthIncomplete, "the window module left calls of its window unset", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    *record_ = FakeWindowRecord();
    std::unique_ptr<Display> display;
    std::string error;
    EXPECT_FALSE(module_.Open(c.width, 480, display, error));
    EXPECT_EQ(display, nullptr);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(record_->closed, c.closed);
  }
  std::string error;
  std::unique_ptr<Display> display;
  EXPECT_FALSE(WindowModule().Open(640, 480, display, error));
  EXPECT_EQ(error, "no window module is loaded");
}

}  // namespace
}  // namespace cellfont
