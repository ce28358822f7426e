#include "calibration/charts/star_catalog.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "calibration/drawing.h"
#include "calibration/geometry/sphere.h"
#include "calibration/plate.h"
#include "calibration/sky_to_pixel.h"
#include "common/globals.h"
#include "common/units.h"

AllocationHook ProjectRefStarsAllocate = std::malloc;

namespace {

float LittleEndianFloat(const unsigned char* p) {
  const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                             static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  return std::bit_cast<float>(bits);
}

// Loaded stars and maps, kept from a successful set-up until ComputeXY fails.
struct LoadedStars {
  int count = 0;
  CatalogStar* stars = nullptr;
  float* sinRa = nullptr;  // of Ra pi/12
  float* cosRa = nullptr;
  float* sinDe = nullptr;  // of De pi/180
  float* cosDe = nullptr;
  // LocalScaleMode 2: per map entry (i, j), pixel (2j, 2i), at index
  // mapColumns i + j: the local scale in pixels per degree and the angle of
  // the image's +x direction from east towards north, radians.
  int mapColumns = 0, mapRows = 0;  // ImageWidth / 2, ImageHeight / 2 at the set-up
  float* scaleMap = nullptr;
  float* directionMap = nullptr;
};

// Module state: whether the next call loads the catalogue, and what it state.loaded.
struct StarCatalogState {
  bool setUpPending = true;
  LoadedStars loaded;
};
StarCatalogState state;

void FreeLoadedStars() {
  for (void* p : {static_cast<void*>(state.loaded.stars), static_cast<void*>(state.loaded.sinRa),
                  static_cast<void*>(state.loaded.cosRa), static_cast<void*>(state.loaded.sinDe),
                  static_cast<void*>(state.loaded.cosDe), static_cast<void*>(state.loaded.scaleMap),
                  static_cast<void*>(state.loaded.directionMap)}) {
    std::free(p);
  }
  state.loaded = LoadedStars{};
}

void ClearImage(std::uint8_t* image) {
  if (image != nullptr) {
    std::memset(image, 0, static_cast<std::size_t>(ImageWidth) * static_cast<std::size_t>(ImageHeight));
  }
}

// Declinations of the frame: every fourth pixel, both frame ends included.
void DeclinationBand(const PlateSolution* plate, double* decMin, double* decMax) {
  *decMin = 90.0;
  *decMax = -90.0;
  for (int y = 0; y <= ImageHeight; y += 4) {
    for (int x = 0; x <= ImageWidth; x += 4) {
      float ra = 0.0F;
      float de = 0.0F;
      ComputeRaDe(plate, static_cast<float>(x), static_cast<float>(y), &ra, &de, 0.0F, 0.0F, 0.0F, 0.0F);
      *decMin = std::min<double>(*decMin, de);
      *decMax = std::max<double>(*decMax, de);
    }
  }
}

bool Selected(const CatalogStar& star, double decMin, double decMax, float limit) {
  return decMin - 1.0 < star.De && star.De < decMax + 1.0 && star.Magnitude <= limit;
}

// Counts (stars == nullptr) or loads up to `room` selected stars of the
// catalogue from the start; stops at the first star fainter than the limit.
int ReadSelection(std::FILE* file, double decMin, double decMax, float limit, CatalogStar* stars,
                  int room) {
  int n = 0;
  CatalogStar star;
  while ((stars == nullptr || n < room) && ReadCatalogStar(file, &star) != 0) {
    if (star.Magnitude > limit) break;
    if (!Selected(star, decMin, decMax, limit)) continue;
    if (stars != nullptr) stars[n] = star;
    ++n;
  }
  return n;
}

// The maps of LocalScaleMode 2 for the frame size of now, cleared.  Returns
// false, with no map kept, when memory is short.
bool AllocateScaleMaps() {
  state.loaded.mapColumns = std::max(ImageWidth / 2, 0);
  state.loaded.mapRows = std::max(ImageHeight / 2, 0);
  // At least one entry, so that a lookup clamped into the map always has one.
  const std::size_t entries = std::max<std::size_t>(1, static_cast<std::size_t>(state.loaded.mapColumns) *
                                                           static_cast<std::size_t>(state.loaded.mapRows));
  state.loaded.scaleMap = static_cast<float*>(ProjectRefStarsAllocate(entries * sizeof(float)));
  state.loaded.directionMap = static_cast<float*>(ProjectRefStarsAllocate(entries * sizeof(float)));
  if (state.loaded.scaleMap == nullptr || state.loaded.directionMap == nullptr) {
    std::free(state.loaded.scaleMap);
    std::free(state.loaded.directionMap);
    state.loaded.scaleMap = state.loaded.directionMap = nullptr;
    state.loaded.mapColumns = state.loaded.mapRows = 0;
    return false;
  }
  std::fill_n(state.loaded.scaleMap, entries, 0.0F);
  std::fill_n(state.loaded.directionMap, entries, 0.0F);
  return true;
}

bool AllocateLoadedStars(int n) {
  const auto count = static_cast<std::size_t>(n);
  state.loaded.stars = static_cast<CatalogStar*>(ProjectRefStarsAllocate(count * sizeof(CatalogStar)));
  state.loaded.sinRa = static_cast<float*>(ProjectRefStarsAllocate(count * sizeof(float)));
  state.loaded.cosRa = static_cast<float*>(ProjectRefStarsAllocate(count * sizeof(float)));
  state.loaded.sinDe = static_cast<float*>(ProjectRefStarsAllocate(count * sizeof(float)));
  state.loaded.cosDe = static_cast<float*>(ProjectRefStarsAllocate(count * sizeof(float)));
  bool ok = state.loaded.stars != nullptr && state.loaded.sinRa != nullptr && state.loaded.cosRa != nullptr &&
            state.loaded.sinDe != nullptr && state.loaded.cosDe != nullptr;
  if (ok && LocalScaleMode == 2) ok = AllocateScaleMaps();
  if (!ok) FreeLoadedStars();
  return ok;
}

// Local scale (pixels per degree) and direction of +x (radians from east
// towards north) at every second pixel, from the positions half a pixel to
// either side.
void BuildScaleMaps(const PlateSolution* plate) {
  for (int i = 0; i < state.loaded.mapRows; ++i) {
    for (int j = 0; j < state.loaded.mapColumns; ++j) {
      const auto x = static_cast<float>(2 * j);
      const auto y = static_cast<float>(2 * i);
      float ra1 = 0.0F, de1 = 0.0F, ra2 = 0.0F, de2 = 0.0F;
      ComputeRaDe(plate, x - 0.5F, y, &ra1, &de1, 0.0F, 0.0F, 0.0F, 0.0F);
      ComputeRaDe(plate, x + 0.5F, y, &ra2, &de2, 0.0F, 0.0F, 0.0F, 0.0F);
      const double d1 = de1 * Pi / 180.0;
      const double distance = PositionSeparation(ra1, de1, ra2, de2);
      double dRa = static_cast<double>(ra2) - ra1;  // hours, across 0h the short way
      if (dRa > 18.0) dRa -= 24.0;
      if (dRa < -18.0) dRa += 24.0;
      const std::size_t k = static_cast<std::size_t>(state.loaded.mapColumns) * static_cast<std::size_t>(i) +
                            static_cast<std::size_t>(j);
      state.loaded.scaleMap[k] = static_cast<float>(RadiansPerDegree / distance);
      state.loaded.directionMap[k] =
          static_cast<float>(std::atan2(static_cast<double>(de2) - de1, dRa * 15.0 * std::cos(d1)));
    }
  }
}

// Loads the stars of the frame's declination band down to `limit`.  Returns
// false, with nothing kept and the image (when given) cleared, when the
// catalogue is missing, memory is short or nothing is selected.
bool SetUp(const PlateSolution* plate, float limit, std::uint8_t* image) {
  double decMin = 0.0;
  double decMax = 0.0;
  DeclinationBand(plate, &decMin, &decMax);

  std::FILE* file = std::fopen(CatalogFileName, "rb");
  if (file == nullptr) {
    ClearImage(image);
    return false;
  }
  const int n = ReadSelection(file, decMin, decMax, limit, nullptr, 0);
  std::rewind(file);
  if (n == 0 || !AllocateLoadedStars(n)) {
    std::fclose(file);
    ClearImage(image);
    return false;
  }
  // The second pass reads what the first one counted; should the file have
  // changed in between, only the stars it still gives are kept.
  state.loaded.count = ReadSelection(file, decMin, decMax, limit, state.loaded.stars, n);
  std::fclose(file);
  for (int i = 0; i < state.loaded.count; ++i) {
    const double a = state.loaded.stars[i].Ra * Pi / 12.0;
    const double d = state.loaded.stars[i].De * Pi / 180.0;
    state.loaded.sinRa[i] = static_cast<float>(std::sin(a));
    state.loaded.cosRa[i] = static_cast<float>(std::cos(a));
    state.loaded.sinDe[i] = static_cast<float>(std::sin(d));
    state.loaded.cosDe[i] = static_cast<float>(std::cos(d));
  }
  if (LocalScaleMode == 2) BuildScaleMaps(plate);
  return true;
}

// ComputeXY of a position given in hours and degrees.
void SkyToPixel(const PlateSolution* plate, float ra, float de, float* x, float* y) {
  const double a = ra * Pi / 12.0;
  const double d = de * Pi / 180.0;
  ComputeXY(plate, 0, ra, static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)), de,
            static_cast<float>(std::sin(d)), static_cast<float>(std::cos(d)), x, y);
}

bool Failed(float x, float y) { return x == ComputeXYFailedX && y == ComputeXYFailedY; }

// ComputeXY could not allocate its tables: everything goes, and the next
// call loads the catalogue again.
void Abandon(std::uint8_t* image) {
  state.setUpPending = true;
  ClearImage(image);
  FreeLoadedStars();
}

// Whether an entry 0 .. n - 1 of the list lies within 2 pixels of (xi, yi)
// along both axes.
bool NearListEntry(const RefStar* list, int n, int xi, int yi) {
  for (int k = 0; k < n; ++k) {
    if (std::fabs(list[k].X - static_cast<float>(xi)) < 2.0F &&
        std::fabs(list[k].Y - static_cast<float>(yi)) < 2.0F) {
      return true;
    }
  }
  return false;
}

// The local scale and direction of the map entry nearest to (x, y) as the
// derivatives of the pixel position, pixels per degree of RA and of Dec.
void SetDerivatives(RefStar* entry, float x, float y, float cosDe) {
  const int mx = std::clamp(NearestPixel(0.5 * x), 0, std::max(state.loaded.mapColumns - 1, 0));
  const int my = std::clamp(NearestPixel(0.5 * y), 0, std::max(state.loaded.mapRows - 1, 0));
  const std::size_t k = static_cast<std::size_t>(state.loaded.mapColumns) * static_cast<std::size_t>(my) +
                        static_cast<std::size_t>(mx);
  const double s = state.loaded.scaleMap[k];
  const double phi = state.loaded.directionMap[k];
  entry->DxDRa = static_cast<float>(s * std::cos(phi) * cosDe);
  entry->DyDRa = static_cast<float>(-s * std::sin(phi) * cosDe);
  entry->DxDDe = static_cast<float>(s * std::sin(phi));
  entry->DyDDe = static_cast<float>(s * std::cos(phi));
}

}  // namespace

int ReadCatalogStar(std::FILE* file, CatalogStar* star) {
  unsigned char bytes[CatalogRecordSize];
  if (std::fread(bytes, 1, CatalogRecordSize, file) != CatalogRecordSize) return 0;
  std::memcpy(star->Reserved, bytes, sizeof star->Reserved);
  star->Magnitude = LittleEndianFloat(bytes + 4);
  star->Ra = LittleEndianFloat(bytes + 8);
  star->De = LittleEndianFloat(bytes + 12);
  star->ColorIndex = LittleEndianFloat(bytes + 16);
  return 1;
}

void ProjectRefStars(const PlateSolution* plate, float lineStartRa, float lineStartDe,
                     float lineEndRa, float lineEndDe, float lineExtension, std::uint8_t* image,
                     const std::uint8_t* mask, float magnitudeLimit, int* count, RefStar* list) {
  const bool listMode = image == nullptr;
  if (count == nullptr || (listMode && list == nullptr)) return;
  if (state.setUpPending) {
    if (!SetUp(plate, magnitudeLimit, image)) return;
    state.setUpPending = false;
  }
  // Stars loaded while LocalScaleMode was not 2 have no maps: a list asked
  // for with it builds them now (a failed allocation leaves the list alone).
  if (listMode && LocalScaleMode == 2 && state.loaded.scaleMap == nullptr) {
    if (!AllocateScaleMaps()) return;
    BuildScaleMaps(plate);
  }

  if (listMode) {
    *count = 0;
  } else {
    ClearImage(image);
  }
  // In image mode the caller's count bounds the proximity test; it can never
  // reach beyond the list's room.
  const auto listed = [&] { return std::clamp(*count, 0, MaxProjectedStars); };

  for (int i = 0; i < state.loaded.count; ++i) {
    const CatalogStar& star = state.loaded.stars[i];
    // Fainter than this call's limit: only to fill the list to ten entries.
    if (star.Magnitude > magnitudeLimit && *count >= 10) continue;

    float x = 0.0F;
    float y = 0.0F;
    ComputeXY(plate, 0, star.Ra, state.loaded.sinRa[i], state.loaded.cosRa[i], star.De, state.loaded.sinDe[i],
              state.loaded.cosDe[i], &x, &y);
    if (Failed(x, y)) {
      Abandon(image);
      return;
    }
    const int xi = NearestPixel(x);
    const int yi = NearestPixel(y);
    if (xi < 0 || xi >= ImageWidth || yi < 0 || yi >= ImageHeight) continue;
    // The earlier, brighter star wins.
    if (list != nullptr && NearListEntry(list, listed(), xi, yi)) continue;
    if (mask != nullptr &&
        mask[static_cast<std::size_t>(yi) * static_cast<std::size_t>(ImageWidth) + static_cast<std::size_t>(xi)] == 0) {
      continue;
    }

    if (!listMode) {
      // One ring per magnitude brighter than the limit, ring 1 at the limit.
      // From a centre in the frame no ring beyond the frame's width plus
      // height reaches it, so wider rings are drawn as that one: the same
      // image, without a loop over a million pixels off the frame.
      const int radius = std::min(FloorPixel(static_cast<double>(magnitudeLimit) - star.Magnitude + 2.0),
                                  ImageWidth + ImageHeight);
      DrawDiamond(image, xi, yi, radius, 255, 0);
      continue;
    }
    RefStar& entry = list[*count];
    entry.Ra = star.Ra;
    entry.De = star.De;
    entry.Magnitude = star.Magnitude;
    entry.ColorIndex = star.ColorIndex;
    entry.X = x;
    entry.Y = y;
    if (LocalScaleMode == 2) SetDerivatives(&entry, x, y, state.loaded.cosDe[i]);
    if (*count < MaxProjectedStars - 1) ++*count;
  }

  const bool lineOff = (lineStartRa == -1.0F && lineStartDe == -1.0F && lineEndRa == -1.0F &&
                        lineEndDe == -1.0F) ||
                       lineExtension == 0.0F;
  if (listMode || lineOff) return;
  float x1 = 0.0F, y1 = 0.0F, x2 = 0.0F, y2 = 0.0F;
  SkyToPixel(plate, lineStartRa, lineStartDe, &x1, &y1);
  SkyToPixel(plate, lineEndRa, lineEndDe, &x2, &y2);
  if (Failed(x1, y1) || Failed(x2, y2)) {
    Abandon(image);
    return;
  }
  const double ex = (static_cast<double>(x2) - x1) / lineExtension;
  const double ey = (static_cast<double>(y2) - y1) / lineExtension;
  DrawLineArrow(image, NearestPixel(x1 - ex), NearestPixel(y1 - ey), NearestPixel(x2 + ex),
                NearestPixel(y2 + ey), 255, 1, 0);
}

void ResetStarCatalog() {
  FreeLoadedStars();
  state = StarCatalogState{};
  ProjectRefStarsAllocate = std::malloc;
}
