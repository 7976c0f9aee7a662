#include "batch/result_files.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batch/atomic_file.h"
#include "batch/png_writer.h"
#include "batch/result_names.h"
#include "canvas/canvas.h"
#include "support/png_reader.h"
#include "support/recording_events.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::DecodedPng;
using testing::DecodePng;
using testing::FolderEntries;
using testing::ReadFile;
using testing::TempDir;

const Geometry kGeometry = Geometry::Default();
constexpr int kAtlasSide = 192;

// Widths of the default geometry's 145 characters, all `width`.
std::vector<int> Widths(int width = 0) { return std::vector<int>(145, width); }

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The folder at `path`, held open as the result files hold theirs.
std::shared_ptr<const ResultFolder> Opened(const fs::path& path) {
  std::shared_ptr<const ResultFolder> folder;
  std::string reason;
  EXPECT_TRUE(ResultFolder::Open(path.string(), folder, reason)) << reason;
  return folder;
}

// ---------------------------------------------------------------- width file

TEST(WidthFileTest, HoldsTheLineAndCrLfWithinTheSizeBounds) {
  TempDir dir;
  std::vector<int> widths = Widths();
  std::string error;
  const fs::path smallest = dir.path() / "small.txt";
  ASSERT_TRUE(WriteWidthFile(Opened(dir.path()), "small.txt", WidthLine(widths, kGeometry), error))
      << error;
  EXPECT_EQ(fs::file_size(smallest), 297u);

  widths = Widths(16);
  widths[0] = 6;
  const fs::path largest = dir.path() / "large.txt";
  ASSERT_TRUE(WriteWidthFile(Opened(dir.path()), "large.txt", WidthLine(widths, kGeometry), error))
      << error;
  const std::string content = ReadFile(largest);
  EXPECT_EQ(content.size(), 441u);
  EXPECT_TRUE(content.starts_with("6,16,16,"));
  EXPECT_TRUE(content.ends_with(",16\r\n"));
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 1);
}

// ---------------------------------------------------------------- PNG reading

struct Chunk {
  std::string type;
  std::string data;
};

uint32_t BigEndian(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The chunks of a PNG file, checking the signature, every length and every CRC.
std::vector<Chunk> WalkChunks(const std::string& file) {
  std::vector<Chunk> chunks;
  EXPECT_EQ(file.substr(0, 8), "\x89PNG\r\n\x1A\n");
  size_t at = 8;
  while (at + 12 <= file.size()) {
    const uint32_t length = BigEndian(file, at);
    if (at + 12 + length > file.size()) break;
    const std::string typeAndData = file.substr(at + 4, 4 + length);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()),
                            static_cast<uInt>(typeAndData.size()));
    EXPECT_EQ(BigEndian(file, at + 8 + length), crc) << "CRC of chunk " << chunks.size();
    chunks.push_back({typeAndData.substr(0, 4), typeAndData.substr(4)});
    at += 12 + length;
  }
  EXPECT_EQ(at, file.size()) << "bytes after the last whole chunk";
  return chunks;
}

// ---------------------------------------------------------------- atlases

// A pixmap full of random bytes (alpha too), so that every channel is told apart.
TPixmap NoisyPixmap(int format, unsigned seed) {
  TPixmap pixmap(kAtlasSide, kAtlasSide, format);
  std::mt19937 random(seed);
  for (int y = 0; y < pixmap.height(); ++y) {
    uint8_t* row = pixmap.Row(y);
    for (int i = 0; i < pixmap.width() * 4; ++i) row[i] = static_cast<uint8_t>(random());
  }
  return pixmap;
}

// A binarised atlas: opaque white or transparent black at random.
TPixmap BinarisedPixmap(int format, unsigned seed) {
  TPixmap pixmap(kAtlasSide, kAtlasSide, format);
  std::mt19937 random(seed);
  for (int y = 0; y < pixmap.height(); ++y) {
    for (int x = 0; x < pixmap.width(); ++x) {
      pixmap.WritePixel(x, y, random() % 3 == 0 ? 0xFFFFFFFFu : 0x00000000u);
    }
  }
  return pixmap;
}

// The bytes red, green, blue, alpha that the file must hold for a pixel.
std::vector<uint8_t> ExpectedRgba(const TPixmap& pixmap, int x, int y) {
  const uint8_t* pixel = pixmap.Row(y) + 4 * x;
  if (pixmap.format() == PF_BGRA8888) return {pixel[2], pixel[1], pixel[0], pixel[3]};
  return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

class AtlasFileTest : public ::testing::TestWithParam<int> {
 protected:
  TempDir dir_;
  const fs::path path_ = dir_.path() / "312_foo.png";
};

TEST_P(AtlasFileTest, HoldsOnlyTheStandardChunksInDefaultSizedIdats) {
  const TPixmap noisy = NoisyPixmap(GetParam(), 1);
  std::string error;
  ASSERT_EQ(SavePixmapPNG(noisy, path_, 5, error), PngSave::kSaved) << error;
  const std::string file = ReadFile(path_);

  const std::string ihdr =
      "\x00\x00\x00\x0D"
      "IHDR\x00\x00\x00\xC0\x00\x00\x00\xC0\x08\x06\x00\x00\x00\x52\xDC\x6C\x07"s;
  ASSERT_EQ(ihdr.size(), 25u);
  EXPECT_EQ(file.substr(8, 25), ihdr);
  EXPECT_TRUE(file.ends_with("\x00\x00\x00\x00IEND\xAE\x42\x60\x82"s));

  const std::vector<Chunk> chunks = WalkChunks(file);
  ASSERT_GE(chunks.size(), 4u) << "noise must need more than one IDAT";
  EXPECT_EQ(chunks.front().type, "IHDR");
  EXPECT_EQ(chunks.back().type, "IEND");
  std::string stream;
  for (size_t i = 1; i + 1 < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].type, "IDAT") << "chunk " << i;
    if (i + 2 < chunks.size()) {
      EXPECT_EQ(chunks[i].data.size(), 8192u) << "chunk " << i;
    }
    stream += chunks[i].data;
  }
  EXPECT_LE(chunks[chunks.size() - 2].data.size(), 8192u);
  EXPECT_EQ(stream.substr(0, 2), "\x78\x5E");
}

TEST_P(AtlasFileTest, KeepsEveryByteInRgbaOrder) {
  const TPixmap noisy = NoisyPixmap(GetParam(), 2);
  std::string error;
  ASSERT_EQ(SavePixmapPNG(noisy, path_, 5, error), PngSave::kSaved) << error;
  const DecodedPng png = DecodePng(path_);
  ASSERT_TRUE(png.read);
  EXPECT_EQ(png.width, 192u);
  EXPECT_EQ(png.height, 192u);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
  EXPECT_EQ(png.interlace, PNG_INTERLACE_NONE);
  ASSERT_EQ(png.rows.size(), 192u);
  int wrong = 0;
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 192; ++x) {
      const std::vector<uint8_t> got(png.rows[y].begin() + 4 * x, png.rows[y].begin() + 4 * x + 4);
      if (got != ExpectedRgba(noisy, x, y) && ++wrong <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_P(AtlasFileTest, HoldsOpaqueWhiteExactlyWhereTheAtlasHasInk) {
  const TPixmap atlas = BinarisedPixmap(GetParam(), 3);
  std::string error;
  ASSERT_EQ(SavePixmapPNG(atlas, path_, 5, error), PngSave::kSaved) << error;
  const DecodedPng png = DecodePng(path_);
  ASSERT_EQ(png.rows.size(), 192u);
  int wrong = 0;
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 192; ++x) {
      const uint8_t expected = atlas.ReadPixel(x, y) == 0xFFFFFFFFu ? 255 : 0;
      const std::vector<uint8_t> got(png.rows[y].begin() + 4 * x, png.rows[y].begin() + 4 * x + 4);
      if (got != std::vector<uint8_t>(4, expected) && ++wrong <= 3) {
        ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_P(AtlasFileTest, GetsPlainPermissionsAndLeavesNoTemporaryFile) {
  const mode_t previous = umask(027);
  std::string error;
  const PngSave saved = SavePixmapPNG(BinarisedPixmap(GetParam(), 4), path_, 5, error);
  umask(previous);
  ASSERT_EQ(saved, PngSave::kSaved) << error;
  EXPECT_EQ(fs::status(path_).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(FolderEntries(dir_.path()), std::set<std::string>{"312_foo.png"});
}

INSTANTIATE_TEST_SUITE_P(Formats, AtlasFileTest, ::testing::Values(PF_BGRA8888, PF_RGBA8888),
                         [](const auto& info) {
                           return info.param == PF_BGRA8888 ? "BlueFirst" : "RedFirst";
                         });

// ---------------------------------------------------------------- failed writes

// Caps the size of files this process writes; a write past it fails with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }

 private:
  rlimit previous_{};
};

TEST(FailedWriteTest, MissingFolderNamesThePathAndTheReason) {
  TempDir dir;
  const std::string txt = (dir.path() / "output/312_foo.txt").string();
  const std::string png = (dir.path() / "output/312_foo.png").string();
  std::string error;
  EXPECT_FALSE(WriteWholeFile(txt, "1,2\r\n", error));
  EXPECT_EQ(error, "cannot write " + txt + ": No such file or directory");
  EXPECT_EQ(SavePixmapPNG(BinarisedPixmap(PF_BGRA8888, 5), png, 5, error), PngSave::kFailed);
  EXPECT_EQ(error, "cannot write " + png + ": No such file or directory");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(FailedWriteTest, FullWidthFileKeepsTheEarlierFile) {
  TempDir dir;
  const fs::path path = dir.path() / "312_foo.txt";
  WriteBytes(path, "earlier\r\n");
  std::string error;
  bool written;
  {
    const FileSizeLimit limit(100);
    written =
        WriteWidthFile(Opened(dir.path()), "312_foo.txt", WidthLine(Widths(), kGeometry), error);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "cannot write " + path.string() + ": File too large");
  EXPECT_EQ(ReadFile(path), "earlier\r\n");
  EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{"312_foo.txt"});
}

TEST(FailedWriteTest, FolderInTheWayOfTheAtlasLeavesNoTemporaryFile) {
  TempDir dir;
  const fs::path path = dir.path() / "312_foo.png";
  fs::create_directory(path);
  std::string error;
  EXPECT_EQ(SavePixmapPNG(BinarisedPixmap(PF_BGRA8888, 6), path, 5, error), PngSave::kFailed);
  EXPECT_EQ(error, "cannot write " + path.string() + ": Is a directory");
  EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{"312_foo.png"});
  EXPECT_TRUE(fs::is_empty(path));
}

TEST(FailedWriteTest, FullAtlasStreamFailsAndKeepsTheEarlierFile) {
  TempDir dir;
  const fs::path path = dir.path() / "312_foo.png";
  WriteBytes(path, "earlier");
  const TPixmap noisy = NoisyPixmap(PF_BGRA8888, 7);
  std::string error;
  PngSave saved;
  {
    const FileSizeLimit limit(1000);
    saved = SavePixmapPNG(noisy, path, 5, error);
  }
  EXPECT_EQ(saved, PngSave::kStreamFailed);
  EXPECT_EQ(ReadFile(path), "earlier");
  EXPECT_EQ(FolderEntries(dir.path()), std::set<std::string>{"312_foo.png"});
}

// ---------------------------------------------------------------- the whole stage

// Runs the stage in a fresh working folder that holds "output" (unless told not to).
class ResultStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
    result_.widths = Widths(16);
    result_.widths[0] = 6;
    result_.bestSize = 14;
    result_.bestMaxInkX = 6;
    result_.bestMaxInkY = 11;
    result_.bestGrayCount = 312;
    result_.atlas = std::make_shared<TPixmap>(BinarisedPixmap(PF_BGRA8888, 8));
  }
  void TearDown() override { fs::current_path(previous_); }

  // What the stage printed on standard output and standard error.
  std::pair<std::string, std::string> WriteResultsOf(const std::string& file) {
    result_.file = file;
    testing::RecordingEvents events;
    written_ = ResultFiles("output", kGeometry, events).Write(result_, writtenResult_);
    return {events.out, events.err};
  }

  TempDir dir_;
  fs::path previous_;
  FontResult result_;
  ResultFiles::Written written_ = ResultFiles::Written::kDone;
  WrittenResult writtenResult_;
};

TEST_F(ResultStageTest, PrintsTheLineAndWritesBothFiles) {
  fs::create_directory("output");
  const auto [out, err] = WriteResultsOf("Foo.TTF");
  EXPECT_EQ(out, "Foo.TTF Best 6,11: 312\r\n");
  EXPECT_EQ(err, "");
  EXPECT_EQ(written_, ResultFiles::Written::kDone);
  EXPECT_EQ(FolderEntries("output"), (std::set<std::string>{"312_foo.png", "312_foo.txt"}));
  // The files are kept in the order written, for the writers that follow.
  EXPECT_EQ(writtenResult_.filesWritten,
            (std::vector<std::string>{"output/312_foo.txt", "output/312_foo.png"}));
  EXPECT_TRUE(writtenResult_.writeFailures.empty());
  EXPECT_EQ(ReadFile("output/312_foo.txt"), WidthLine(result_.widths, kGeometry) + "\r\n");
  const DecodedPng png = DecodePng("output/312_foo.png");
  ASSERT_EQ(png.rows.size(), 192u);
  EXPECT_EQ(png.rows[5][4 * 7], result_.atlas->ReadPixel(7, 5) == 0xFFFFFFFFu ? 255 : 0);
}

// A job encodes the atlas ahead with the writer's own settings: the writer
// saves those bytes as they are, and they are the file it would encode.
TEST_F(ResultStageTest, AnAtlasEncodedAheadIsSavedAsTheWriterWouldEncodeIt) {
  fs::create_directory("output");
  WriteResultsOf("Foo.ttf");
  const std::string encodedByTheWriter = ReadFile("output/312_foo.png");
  PngEncoderPool encoders(kAtlasCompressionLevel);
  EncodeAtlasAhead(encoders, kGeometry, result_);
  EXPECT_EQ(std::string(result_.atlasPng.begin(), result_.atlasPng.end()), encodedByTheWriter);

  // The writer does not encode again what it is given.
  const TPixmap other = BinarisedPixmap(PF_BGRA8888, 3);
  std::string error;
  ASSERT_TRUE(PngEncoder(kAtlasCompressionLevel).Encode(other, result_.atlasPng, error)) << error;
  const auto [out, err] = WriteResultsOf("Foo.ttf");
  EXPECT_EQ(out + err, "Foo.ttf Best 6,11: 312\r\n");
  EXPECT_EQ(ReadFile("output/312_foo.png"),
            std::string(result_.atlasPng.begin(), result_.atlasPng.end()));
}

// A font that yields no files, or has no atlas, gets nothing encoded.
TEST_F(ResultStageTest, OnlyAnAtlasToBeWrittenIsEncodedAhead) {
  PngEncoderPool encoders(kAtlasCompressionLevel);
  result_.bestGrayCount = kGeometry.maxFringe;
  EncodeAtlasAhead(encoders, kGeometry, result_);
  EXPECT_TRUE(result_.atlasPng.empty());
  result_.bestGrayCount = 312;
  result_.atlas = nullptr;
  EncodeAtlasAhead(encoders, kGeometry, result_);
  EXPECT_TRUE(result_.atlasPng.empty());
}

TEST_F(ResultStageTest, NamesFilesAfterTheLowerCasedName) {
  fs::create_directory("output");
  result_.bestGrayCount = 0;
  const auto [out, err] = WriteResultsOf("\xC3\x84RGER.TTF");
  EXPECT_EQ(out, "\xC3\x84RGER.TTF Best 6,11: 0\r\n");
  WriteResultsOf(".ttf");
  EXPECT_EQ(
      FolderEntries("output"),
      (std::set<std::string>{"0_.png", "0_.txt", "0_\xC3\xA4rger.png", "0_\xC3\xA4rger.txt"}));
}

// A name that would forge a report line prints as one escaped line; its
// result files keep the name's bytes.
TEST_F(ResultStageTest, ANameWithALineBreakPrintsOneEscapedLine) {
  fs::create_directory("output");
  const auto [out, err] = WriteResultsOf("x.ttf Best 15,15: 499\r\nevil.ttf");
  EXPECT_EQ(out, "x.ttf Best 15,15: 499\\x0D\\x0Aevil.ttf Best 6,11: 312\r\n");
  EXPECT_EQ(FolderEntries("output"), (std::set<std::string>{"312_x best 15,15: 499\r\nevil.png",
                                                            "312_x best 15,15: 499\r\nevil.txt"}));
}

TEST_F(ResultStageTest, LaterFontWithTheSameStemReplacesTheFiles) {
  fs::create_directory("output");
  WriteResultsOf("Foo.ttf");
  result_.widths = Widths(7);
  result_.atlas = std::make_shared<TPixmap>(kAtlasSide, kAtlasSide, PF_BGRA8888);
  const auto [out, err] = WriteResultsOf("FOO.TTF");
  EXPECT_EQ(out, "FOO.TTF Best 6,11: 312\r\n");
  EXPECT_EQ(FolderEntries("output"), (std::set<std::string>{"312_foo.png", "312_foo.txt"}));
  EXPECT_EQ(ReadFile("output/312_foo.txt"), WidthLine(result_.widths, kGeometry) + "\r\n");
  const DecodedPng png = DecodePng("output/312_foo.png");
  ASSERT_EQ(png.rows.size(), 192u);
  for (const auto& row : png.rows) {
    ASSERT_TRUE(std::all_of(row.begin(), row.end(), [](uint8_t byte) { return byte == 0; }));
  }
}

TEST_F(ResultStageTest, RejectedFontLeavesNoTrace) {
  fs::create_directory("output");
  for (const auto& [size, gray] : {std::pair{0, 100}, std::pair{0, 499}, std::pair{12, 500}}) {
    result_.bestSize = size;
    result_.bestGrayCount = gray;
    const auto [out, err] = WriteResultsOf("Foo.ttf");
    EXPECT_EQ(out + err, "") << size << " " << gray;
  }
  EXPECT_TRUE(fs::is_empty("output"));
  result_.bestSize = 12;
  result_.bestGrayCount = 499;
  EXPECT_EQ(WriteResultsOf("Foo.ttf").first, "Foo.ttf Best 6,11: 499\r\n");
}

// A font of a sub-folder gets its files in the same sub-folder of the output
// folder, made as needed; its folder names keep their letter case.
TEST_F(ResultStageTest, AFontBelowTheTopGoesToTheSameFolderBelowTheOutput) {
  fs::create_directory("output");
  const auto [out, err] = WriteResultsOf("Pixel Fonts/Mono/Foo.TTF");
  EXPECT_EQ(out, "Pixel Fonts/Mono/Foo.TTF Best 6,11: 312\r\n");
  EXPECT_EQ(err, "");
  EXPECT_EQ(written_, ResultFiles::Written::kDone);
  EXPECT_EQ(FolderEntries("output"), std::set<std::string>{"Pixel Fonts"});
  EXPECT_EQ(FolderEntries("output/Pixel Fonts/Mono"),
            (std::set<std::string>{"312_foo.png", "312_foo.txt"}));
  EXPECT_EQ(ReadFile("output/Pixel Fonts/Mono/312_foo.txt"),
            WidthLine(result_.widths, kGeometry) + "\r\n");
  // Another font of the same name elsewhere never meets it.
  WriteResultsOf("Foo.ttf");
  WriteResultsOf("Pixel Fonts/foo.ttf");
  EXPECT_EQ(FolderEntries("output"),
            (std::set<std::string>{"312_foo.png", "312_foo.txt", "Pixel Fonts"}));
  EXPECT_EQ(FolderEntries("output/Pixel Fonts"),
            (std::set<std::string>{"312_foo.png", "312_foo.txt", "Mono"}));
}

// What a killed run left in a sub-folder goes before the first result is
// written there, as in the output folder itself.
TEST_F(ResultStageTest, ASubFolderIsSweptOfWhatKilledRunsLeft) {
  fs::create_directories("output/sub");
  const fs::path leftover = "output/sub/.cellfont-partial-oKEXHl";
  WriteBytes(leftover, "partial");
  fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(1));
  const auto [out, err] = WriteResultsOf("sub/Foo.ttf");
  EXPECT_EQ(err, "");
  EXPECT_EQ(FolderEntries("output/sub"), (std::set<std::string>{"312_foo.png", "312_foo.txt"}));
}

TEST_F(ResultStageTest, AFileInTheWayOfTheSubFolderFailsThatFontAlone) {
  fs::create_directory("output");
  WriteBytes("output/sub", "x");
  const auto [out, err] = WriteResultsOf("sub/Foo.ttf");
  EXPECT_EQ(out, "sub/Foo.ttf Best 6,11: 312\r\n");
  EXPECT_EQ(err, "cellfont: cannot make the folder output/sub: Not a directory\r\n");
  EXPECT_EQ(written_, ResultFiles::Written::kFileFailed);
  const auto [nextOut, nextErr] = WriteResultsOf("other/Foo.ttf");
  EXPECT_EQ(nextErr, "");
  EXPECT_EQ(FolderEntries("output/other"), (std::set<std::string>{"312_foo.png", "312_foo.txt"}));
}

// A link put in the place of a sub-folder the output folder had (out/sub,
// made by an earlier run) is refused for that font and left as it is:
// nothing is written where it points, and no writer that follows is asked to.
TEST_F(ResultStageTest, ALinkInPlaceOfASubFolderIsNeverWrittenThrough) {
  fs::create_directory("output");
  fs::create_directory("elsewhere");
  fs::create_directory_symlink("../elsewhere", "output/sub");
  const auto [out, err] = WriteResultsOf("sub/Foo.ttf");
  EXPECT_EQ(err,
            "cellfont: cannot make the folder output/sub: a symbolic link is in its place\r\n");
  EXPECT_EQ(written_, ResultFiles::Written::kFileFailed);
  EXPECT_EQ(writtenResult_.atlasFile, "");
  EXPECT_TRUE(fs::is_empty("elsewhere"));
  EXPECT_TRUE(fs::is_symlink("output/sub"));
}

// The writers that follow put their files where the atlas went, through the
// folder held open, even when a link took the place of its path meanwhile;
// without an atlas they write nothing.
TEST_F(ResultStageTest, AFileBesideTheAtlasGoesWhereTheAtlasWent) {
  fs::create_directory("output");
  fs::create_directory("elsewhere");
  WriteResultsOf("sub/Foo.ttf");
  ASSERT_EQ(writtenResult_.atlasFile, "312_foo.png");
  fs::rename("output/sub", "output/moved");
  fs::create_directory_symlink("../elsewhere", "output/sub");
  std::string error;
  ASSERT_TRUE(WriteBesideAtlas(writtenResult_, ".bdf", "STARTFONT 2.1\n", error)) << error;
  EXPECT_EQ(ReadFile("output/moved/312_foo.bdf"), "STARTFONT 2.1\n");
  EXPECT_TRUE(fs::is_empty("elsewhere"));
  EXPECT_EQ(writtenResult_.filesWritten,
            (std::vector<std::string>{"output/sub/312_foo.txt", "output/sub/312_foo.png",
                                      "output/sub/312_foo.bdf"}));

  result_.atlas = nullptr;
  WriteResultsOf("Foo.ttf");
  EXPECT_FALSE(WriteBesideAtlas(writtenResult_, ".fnt", "info", error));
  EXPECT_EQ(error, "cannot write output/312_foo.fnt: its atlas was not written");
  EXPECT_FALSE(fs::exists("output/312_foo.fnt"));
  EXPECT_EQ(writtenResult_.filesWritten, std::vector<std::string>{"output/312_foo.txt"});
  EXPECT_EQ(writtenResult_.writeFailures,
            std::vector<std::string>{"cannot write output/312_foo.png: no atlas was captured"});
}

TEST_F(ResultStageTest, MissingOutputFolderIsReportedAsAFailedFile) {
  const auto [out, err] = WriteResultsOf("Foo.TTF");
  EXPECT_EQ(out, "Foo.TTF Best 6,11: 312\r\n");
  EXPECT_EQ(err,
            "cellfont: cannot write output/312_foo.txt: No such file or directory\r\n"
            "cellfont: cannot write output/312_foo.png: No such file or directory\r\n");
  EXPECT_EQ(written_, ResultFiles::Written::kFileFailed);
  EXPECT_TRUE(writtenResult_.filesWritten.empty());
  // The lines said, without the program's prefix, for the summary.
  EXPECT_EQ(
      writtenResult_.writeFailures,
      (std::vector<std::string>{"cannot write output/312_foo.txt: No such file or directory",
                                "cannot write output/312_foo.png: No such file or directory"}));
  EXPECT_FALSE(fs::exists("output"));
}

// The output folder is made only where the command line named it, and a
// killed run's leftovers go before the run writes there.
TEST(PrepareOutputFolderTest, MakesTheFolderOnlyWhenAskedAndSweepsIt) {
  TempDir dir;
  const fs::path out = dir.path() / "out";
  std::string error;
  EXPECT_TRUE(PrepareOutputFolder(out, false, error)) << error;
  EXPECT_FALSE(fs::exists(out)) << "a folder that must be there is left to the writes";
  ASSERT_TRUE(PrepareOutputFolder(out, true, error)) << error;
  EXPECT_TRUE(fs::is_directory(out));

  WriteBytes(out / ".cellfont-partial-oKEXHl", "partial");
  WriteBytes(out / "175_proggytiny.txt", "kept");
  // File systems stamp changes with a clock read every few milliseconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(PrepareOutputFolder(out, true, error)) << error;
  EXPECT_EQ(FolderEntries(out), std::set<std::string>{"175_proggytiny.txt"});

  EXPECT_FALSE(PrepareOutputFolder(dir.path() / "missing/out", true, error));
  EXPECT_EQ(error, "cannot make the folder " + (dir.path() / "missing/out").string() +
                       ": No such file or directory");
}

}  // namespace
}  // namespace cellfont
