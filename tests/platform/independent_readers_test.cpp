// BMP files against independent tools: files written by PIL (python3-pil)
// and ImageMagick load with the answers and pixels those tools report, and
// the files the layer writes read back in PIL and ImageMagick with the
// layer's pixels.  tests/data/independent_bmp.py does the tools' part.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/bmp_bytes.h"
#include "platform/imaging.h"
#include "platform/imaging_fixture.h"
#include "support/independent_tools.h"
#include "support/temp_dir.h"

namespace {

// The helper script that drives PIL and ImageMagick, found through DataScript.
std::string Script() { return DataScript("independent_bmp.py"); }

// Each test has its own temporary directory for the tools' files.
class IndependentReaders : public ImagingTest {
 protected:
  TempDir dir_;
};

// The script's write step leaves, for each name, a BMP and an .expect file with the pixels the
// tools report; a nonzero exit means the tools are not installed.
TEST_F(IndependentReaders, FilesOfPilAndImageMagickLoadWithTheirPixels) {
  ASSERT_EQ(RunQuietly(Script() + " write " + dir_.path().string()), 0)
      << "python3-pil and ImageMagick are needed (scripts/install-deps)";
  const struct {
    const char* name;
    int bands;
    int bits;
  } files[] = {{"pil1", 1, 1}, {"pil8", 1, 8}, {"pil24", 3, 8}, {"im4", 1, 4}, {"im4v5", 1, 4}, {"im24", 3, 8}};
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = dir_.File(std::string(file.name) + ".bmp");
    const long buf = MbufImport(path.c_str(), ImagingFileBmp, ImagingImportNewBuffer, sys_, nullptr);
    ASSERT_NE(buf, 0);
    EXPECT_EQ(MbufInquire(buf, ImagingSizeX, nullptr), 13);
    EXPECT_EQ(MbufInquire(buf, ImagingSizeY, nullptr), 5);
    EXPECT_EQ(MbufInquire(buf, ImagingSizeBand, nullptr), file.bands);
    EXPECT_EQ(MbufInquire(buf, ImagingSizeBit, nullptr), file.bits);
    EXPECT_EQ(Pixels(buf), FileBytes(dir_.File(std::string(file.name) + ".expect")));
    MbufFree(buf);
  }
}

TEST_F(IndependentReaders, FilesOfTheLayerReadBackInPilAndImageMagick) {
  // A grey buffer with padded rows, a marked-up screen and a colour buffer.
  const long grey = MbufAlloc2d(sys_, 13, 5, ImagingType8Bit, ImagingAttrImage, nullptr);
  std::vector<std::uint8_t> pattern(13 * 5);
  // Values i * 37 modulo 256 for the 65 pixels, e.g. pixel 7 gives 259 % 256 = 3; 13-byte rows
  // need padding in a BMP.
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i * 37 % 256);
  MbufPut(grey, pattern.data());
  const long screen = MbufAlloc2d(sys_, 1024, 768, ImagingType8Bit, ImagingAttrDisplayable, nullptr);
  MbufClear(screen, 64);
  MgraRect(M_DEFAULT, screen, 319, 239, 704, 528);
  MgraBackColor(M_DEFAULT, 64);
  MgraText(M_DEFAULT, screen, 336, 550, "Please, mark the edges of the field of view.");
  MgraLine(M_DEFAULT, screen, 0, 767, 1023, 0);
  std::vector<std::uint8_t> rgb(5 * 3 * 3);
  // 45 bytes of 5x3 pixels with 3 bands, built into a 24-bit file and imported to give a colour
  // buffer.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(255 - i * 11);
  const std::string rgbSource = dir_.File("source24.bmp");
  WriteFileBytes(rgbSource, BuildBmp({5, 3, 24}, rgb));
  const long colour = MbufImport(rgbSource.c_str(), ImagingFileBmp, ImagingImportNewBuffer, sys_, nullptr);
  ASSERT_NE(colour, 0);

  const struct {
    const char* name;
    long buf;
    bool grey;
  } files[] = {{"grey", grey, true}, {"screen", screen, true}, {"colour", colour, false}};
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = dir_.File(std::string(file.name) + ".bmp");
    // Each buffer is exported, then read by PIL (all three) and ImageMagick's convert as raw 8-bit
    // grey (grey ones only), and each must give the buffer's own pixels.
    MbufExport(path.c_str(), ImagingFileBmp, file.buf);
    const std::string pilOut = dir_.File(std::string(file.name) + ".pil");
    ASSERT_EQ(RunQuietly(Script() + " read " + path + " " + pilOut), 0);
    EXPECT_EQ(FileBytes(pilOut), Pixels(file.buf));
    if (file.grey) {
      const std::string magickOut = dir_.File(std::string(file.name) + ".gray");
      ASSERT_EQ(RunQuietly("convert " + path + " -depth 8 gray:" + magickOut), 0);
      EXPECT_EQ(FileBytes(magickOut), Pixels(file.buf));
    }
  }
  // The back colour is set back to 0, since it was set for the default graphics context, not for
  // this buffer.
  MgraBackColor(M_DEFAULT, 0);
  for (const long buf : {colour, screen, grey}) MbufFree(buf);
}

}  // namespace
