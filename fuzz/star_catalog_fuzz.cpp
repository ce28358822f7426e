// The star catalogue on arbitrary files: ReadCatalogStar over the whole file,
// then ProjectRefStars in list mode at two limits and in image mode, through
// a guided wide-field camera on Orion (tests/support/synthetic_camera.h) with
// a small frame: every input loads the catalogue anew, and the set-up's scan
// of the frame costs per pixel.
//
// Input: the catalogue file.  The four Reserved bytes of its first record,
// which the readers never interpret, choose the settings of the calls (see
// Settings).
//
// Checked: ReadCatalogStar gives every whole 20-byte record, little-endian,
// and nothing of a partial one; the list count stays within 0 to 999; each
// entry is a record of the catalogue, selected (not fainter than the first
// call's limit, and not fainter than this call's beyond the tenth entry),
// in catalogue order, with its rounded position in the frame, on the mask,
// at least 2 pixels from every earlier entry, with finite derivatives under
// LocalScaleMode 2; image mode leaves count and list alone and draws only
// full white within the frame.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "calibration/calibration.h"
#include "calibration/charts/star_catalog.h"
#include "common/globals.h"
#include "support/fuzz_support.h"
#include "support/synthetic_camera.h"

namespace {

// 96 x 72 pixels of 0.6 degrees: the field of the PAL camera of the
// catalogue tests, about 57 x 43 degrees, at a sixteenth of the pixels.
constexpr int kWidth = 96;
constexpr int kHeight = 72;
constexpr std::size_t kPixels = static_cast<std::size_t>(kWidth) * kHeight;
// A count that a call must leave alone when it selects nothing.
constexpr int kUntouched = -7;

// Magnitude limits to choose from: from none of the bright stars to all.
constexpr float kLimits[8] = {-1.5F, 1.0F, 2.5F, 4.0F, 5.5F, 7.0F, 9.0F, 12.0F};

struct Settings {
  bool localScale;   // Reserved[0] bit 0: LocalScaleMode 2
  bool masked;       // bit 1: a mask of 4 x 4 squares, every other one open
  bool line;         // bit 2: a marked line in image mode
  float firstLimit;  // bits 3-5: the limit of the first call (the set-up)
  float laterLimit;  // Reserved[1] bits 0-2: the limit of the later calls
};

Settings SettingsOf(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t a = size >= 1 ? data[0] : 0;
  const std::uint8_t b = size >= 2 ? data[1] : 0;
  return {(a & 1) != 0, (a & 2) != 0, (a & 4) != 0, kLimits[(a >> 3) & 7], kLimits[b & 7]};
}

struct Fixture {
  std::string directory = ScratchDirectory();
  std::string catalog = directory + "/" + CatalogFileName;
  int home = open(".", O_RDONLY | O_CLOEXEC);
  PlatePtr plate = NewClearedPlate();
  // Exact sizes, so that a write past their ends is caught.
  std::unique_ptr<RefStar[]> list = std::make_unique<RefStar[]>(MaxProjectedStars);
  std::unique_ptr<std::uint8_t[]> image = std::make_unique<std::uint8_t[]>(kPixels);
  std::unique_ptr<std::uint8_t[]> mask = std::make_unique<std::uint8_t[]>(kPixels);
};

CameraGeometry Camera() {
  CameraGeometry camera = WideFieldCamera(3);
  camera.scaleDeg = 0.6;
  camera.cubic = -1.6e-5;  // the same barrel distortion at the corners
  camera.centerX = kWidth / 2;
  camera.centerY = kHeight / 2;
  return camera;
}

void SetUpCamera(Fixture* fixture) {
  ResetSharedSettings();
  ImageWidth = kWidth;
  ImageHeight = kHeight;
  OperationMode = 1;
  FieldSizeDeg = CameraFieldSizeDeg(Camera(), kWidth, kHeight);
  SetSyntheticCamera(fixture->plate.get(), Camera());
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      fixture->mask[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] =
          ((x / 4 + y / 4) % 2 == 0) ? 255 : 0;
    }
  }
}

Fixture& TheFixture() {
  static Fixture fixture = [] {
    Fixture f;
    FUZZ_CHECK(f.home >= 0 && f.plate != nullptr);
    SetUpCamera(&f);
    return f;
  }();
  return fixture;
}

float LittleEndianFloat(const std::uint8_t* p) {
  float v = 0.0F;
  const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                             static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The records as the file holds them.
std::vector<CatalogStar> RecordsOf(const std::uint8_t* data, std::size_t size) {
  std::vector<CatalogStar> records(size / CatalogRecordSize);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::uint8_t* p = data + i * CatalogRecordSize;
    std::memcpy(records[i].Reserved, p, 4);
    records[i].Magnitude = LittleEndianFloat(p + 4);
    records[i].Ra = LittleEndianFloat(p + 8);
    records[i].De = LittleEndianFloat(p + 12);
    records[i].ColorIndex = LittleEndianFloat(p + 16);
  }
  return records;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameStar(const CatalogStar& a, const CatalogStar& b) {
  return std::memcmp(a.Reserved, b.Reserved, 4) == 0 && SameBits(a.Magnitude, b.Magnitude) &&
         SameBits(a.Ra, b.Ra) && SameBits(a.De, b.De) && SameBits(a.ColorIndex, b.ColorIndex);
}

void CheckReadCatalogStar(const Fixture& fixture, const std::vector<CatalogStar>& records) {
  std::FILE* file = std::fopen(fixture.catalog.c_str(), "rb");
  FUZZ_CHECK(file != nullptr);
  CatalogStar star;
  std::size_t n = 0;
  while (ReadCatalogStar(file, &star) == 1) {
    FUZZ_CHECK(n < records.size());
    FUZZ_CHECK(SameStar(star, records[n]));
    ++n;
  }
  std::fclose(file);
  FUZZ_CHECK(n == records.size());
}

// Records the set-up may load: those before the first one fainter than the
// first call's limit, not fainter than it themselves.
std::vector<CatalogStar> Loadable(const std::vector<CatalogStar>& records, float firstLimit) {
  std::vector<CatalogStar> loadable;
  for (const CatalogStar& star : records) {
    if (star.Magnitude > firstLimit) break;
    if (star.Magnitude <= firstLimit) loadable.push_back(star);
  }
  return loadable;
}

int Nearest(float v) { return static_cast<int>(std::floor(static_cast<double>(v) + 0.5)); }

void CheckList(const Fixture& fixture, const Settings& settings, const std::vector<CatalogStar>& loadable,
               float limit, int count) {
  FUZZ_CHECK(count >= 0 && count <= MaxProjectedStars - 1);
  std::size_t next = 0;  // entries stand in catalogue order
  for (int k = 0; k < count; ++k) {
    const RefStar& entry = fixture.list[static_cast<std::size_t>(k)];
    while (next < loadable.size() &&
           !(SameBits(loadable[next].Ra, entry.Ra) && SameBits(loadable[next].De, entry.De) &&
             SameBits(loadable[next].Magnitude, entry.Magnitude) &&
             SameBits(loadable[next].ColorIndex, entry.ColorIndex))) {
      ++next;
    }
    FUZZ_CHECK(next < loadable.size());
    ++next;
    if (k >= 10) FUZZ_CHECK(entry.Magnitude <= limit);

    const int x = Nearest(entry.X);
    const int y = Nearest(entry.Y);
    FUZZ_CHECK(x >= 0 && x < kWidth && y >= 0 && y < kHeight);
    if (settings.masked)
      FUZZ_CHECK(fixture.mask[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] != 0);
    for (int j = 0; j < k; ++j) {
      const RefStar& earlier = fixture.list[static_cast<std::size_t>(j)];
      FUZZ_CHECK(!(std::fabs(earlier.X - static_cast<float>(x)) < 2.0F &&
                   std::fabs(earlier.Y - static_cast<float>(y)) < 2.0F));
    }
    if (settings.localScale) {
      FUZZ_CHECK(std::isfinite(entry.DxDRa) && std::isfinite(entry.DyDRa) && std::isfinite(entry.DxDDe) &&
                 std::isfinite(entry.DyDDe));
    }
  }
}

int ListMode(Fixture& fixture, const Settings& settings, float limit) {
  int count = kUntouched;
  ProjectRefStars(fixture.plate.get(), -1.0F, -1.0F, -1.0F, -1.0F, 0.0F, nullptr,
                  settings.masked ? fixture.mask.get() : nullptr, limit, &count, fixture.list.get());
  return count;
}

void CheckImageMode(Fixture& fixture, const Settings& settings, int count) {
  const std::vector<RefStar> list(fixture.list.get(), fixture.list.get() + MaxProjectedStars);
  std::fill_n(fixture.image.get(), kPixels, std::uint8_t{0x5A});
  int unchanged = count;
  // A line through the middle of the field, extended by a quarter of its
  // length at both ends.
  ProjectRefStars(fixture.plate.get(), 5.5F, 0.0F, 5.5F, 10.0F, settings.line ? 4.0F : 0.0F,
                  fixture.image.get(), settings.masked ? fixture.mask.get() : nullptr, settings.laterLimit,
                  &unchanged, fixture.list.get());
  FUZZ_CHECK(unchanged == count);
  FUZZ_CHECK(std::memcmp(list.data(), fixture.list.get(), list.size() * sizeof(RefStar)) == 0);
  FUZZ_CHECK(IsBlackAndWhite(fixture.image.get(), kPixels));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  SilenceStandardOutput();
  TheFixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture& fixture = TheFixture();
  WriteInputFile(fixture.catalog, data, size);
  const std::vector<CatalogStar> records = RecordsOf(data, size);
  CheckReadCatalogStar(fixture, records);

  const Settings settings = SettingsOf(data, size);
  LocalScaleMode = settings.localScale ? 2 : 0;
  ResetStarCatalog();
  // The catalogue is opened by its bare name in the current directory.
  FUZZ_CHECK(chdir(fixture.directory.c_str()) == 0);

  // A call that selects nothing leaves the count alone, and the next call
  // tries the set-up again with its own limit.
  int count = ListMode(fixture, settings, settings.firstLimit);
  float loadLimit = settings.firstLimit;
  if (count != kUntouched) {
    CheckList(fixture, settings, Loadable(records, loadLimit), settings.firstLimit, count);
  } else {
    loadLimit = settings.laterLimit;
  }
  count = ListMode(fixture, settings, settings.laterLimit);
  if (count != kUntouched) {
    CheckList(fixture, settings, Loadable(records, loadLimit), settings.laterLimit, count);
  } else {
    count = 0;
  }
  CheckImageMode(fixture, settings, count);

  FUZZ_CHECK(fchdir(fixture.home) == 0);
  ResetStarCatalog();
  return 0;
}
