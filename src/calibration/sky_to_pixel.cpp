#include "calibration/sky_to_pixel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "calibration/plate.h"
#include "common/globals.h"
#include "tool/console/messages.h"

AllocationHook ComputeXYAllocate = std::malloc;

namespace {

constexpr double kPi = std::numbers::pi;

// Start grids: one cell per 1 x 1 degree of sky (RA cell 0..359, Dec cell
// 0..179), holding half the table column and row of the last answer there.
constexpr int kRaCells = 360;
constexpr int kDeCells = 180;
constexpr std::size_t kGridCells = static_cast<std::size_t>(kRaCells) * kDeCells;

// Largest table accepted: beyond it the frame size is not a camera's.
constexpr std::size_t kMaxTableEntries = std::size_t{1} << 28;

// A search move improves when cos d grows by more than 1e-9; for unit
// vectors cos d = 1 - chord^2 / 2, so the chord squared must shrink by 2e-9.
constexpr double kMinChordGain = 2e-9;

// An angle in radians between -3 pi and 5 pi brought to [-pi, pi], so that its
// single-precision value loses no more than the float tables hold.
double WithinPi(double a) {
  if (a > kPi) a -= 2.0 * kPi;
  if (a > kPi) a -= 2.0 * kPi;
  if (a < -kPi) a += 2.0 * kPi;
  return a;
}

// Sine and cosine in single precision, which the float tables hold.
void SinCos(double a, double* sine, double* cosine) {
  float s = 0.0F;
  float c = 0.0F;
  ::sincosf(static_cast<float>(WithinPi(a)), &s, &c);
  *sine = s;
  *cosine = c;
}

// Per table point (column c, row r at index r columns + c), 32-bit floats:
// vx, vy, vz the unit vector of the point at the instant of the build.  The
// search measures chords between unit vectors rather than the cosine of the
// distance: with float tables the cosine near 1 holds too few digits to tell
// neighbouring fifth-pixel points apart, the chord does.
struct Tables {
  int factor = 1;             // table points per pixel along each axis, 1 or 5
  int width = 0, height = 0;  // ImageWidth, ImageHeight when allocated
  int columns = 0, rows = 0;  // factor width, factor height
  float* vx = nullptr;
  float* vy = nullptr;
  float* vz = nullptr;
  std::uint8_t* columnGrid = nullptr;
  std::uint8_t* rowGrid = nullptr;
};

// The instants that ComputeRaDe carries positions between.
struct Instant {
  DayMonthYear observationDate;
  TimeOfDay observationTime;
  YearMonthDay referenceDate;
  WholeTimeOfDay referenceTime;
};

bool operator==(const DayMonthYear& a, const DayMonthYear& b) {
  return a.Day == b.Day && a.Month == b.Month && a.Year == b.Year;
}
bool operator==(const YearMonthDay& a, const YearMonthDay& b) {
  return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day;
}
bool operator==(const TimeOfDay& a, const TimeOfDay& b) {
  return a.Hour == b.Hour && a.Minute == b.Minute && a.Second == b.Second;
}
bool operator==(const WholeTimeOfDay& a, const WholeTimeOfDay& b) {
  return a.Hour == b.Hour && a.Minute == b.Minute && a.Second == b.Second;
}
bool operator==(const Instant& a, const Instant& b) {
  return a.observationDate == b.observationDate && a.observationTime == b.observationTime &&
         a.referenceDate == b.referenceDate && a.referenceTime == b.referenceTime;
}

Instant CurrentInstant() { return {ObservationDate, ObservationTime, ReferenceDate, ReferenceTime}; }

Tables tables;
bool mustBuild = true;  // the tables do not describe any calibration yet

// What the tables were built from.  The record pointer, the fit count and
// the mount are compared on every call; the copy of the whole record and of
// its plate constants only when the instant has changed.
const PlateSolution* builtPlate = nullptr;
std::uint32_t builtFitCount = 0;
std::int32_t builtMode = 0;
PlateSolution* savedPlate = nullptr;  // allocated with the tables
double savedConstants[10][2] = {};
Instant savedInstant{};
double builtOffset = 0.0;  // SiderealOffset of the full build, hours
// Sidereal hours that the sky has turned since the build (unguided cameras),
// with the cosine and sine of that angle.  A query turns the star back by it
// instead of turning every table point forward.
double turnHours = 0.0;
double turnCos = 1.0;
double turnSin = 0.0;

void FreeTables() {
  for (void* p : {static_cast<void*>(tables.vx), static_cast<void*>(tables.vy),
                  static_cast<void*>(tables.vz), static_cast<void*>(tables.columnGrid),
                  static_cast<void*>(tables.rowGrid), static_cast<void*>(savedPlate)}) {
    std::free(p);
  }
  tables = Tables{};
  savedPlate = nullptr;
  mustBuild = true;
}

// Every start cell back at the middle of the frame (for whole-pixel tables).
void ResetStartGrids() {
  std::memset(tables.columnGrid, ImageWidth / 4, kGridCells);
  std::memset(tables.rowGrid, ImageHeight / 4, kGridCells);
}

// Allocates every array for `factor` points per pixel of the current frame;
// on any failure frees what it got and returns false.
bool AllocateTables(int factor) {
  if (ImageWidth <= 0 || ImageHeight <= 0) return false;
  const auto columns = static_cast<std::size_t>(factor) * static_cast<std::size_t>(ImageWidth);
  const auto rows = static_cast<std::size_t>(factor) * static_cast<std::size_t>(ImageHeight);
  if (columns > kMaxTableEntries / rows) return false;
  const std::size_t bytes = columns * rows * sizeof(float);

  tables.factor = factor;
  tables.width = ImageWidth;
  tables.height = ImageHeight;
  tables.columns = static_cast<int>(columns);
  tables.rows = static_cast<int>(rows);
  tables.vx = static_cast<float*>(ComputeXYAllocate(bytes));
  tables.vy = static_cast<float*>(ComputeXYAllocate(bytes));
  tables.vz = static_cast<float*>(ComputeXYAllocate(bytes));
  tables.columnGrid = static_cast<std::uint8_t*>(ComputeXYAllocate(kGridCells));
  tables.rowGrid = static_cast<std::uint8_t*>(ComputeXYAllocate(kGridCells));
  savedPlate = static_cast<PlateSolution*>(ComputeXYAllocate(sizeof(PlateSolution)));
  if (tables.vx == nullptr || tables.vy == nullptr || tables.vz == nullptr || tables.columnGrid == nullptr ||
      tables.rowGrid == nullptr || savedPlate == nullptr) {
    FreeTables();
    return false;
  }
  ResetStartGrids();
  mustBuild = true;
  return true;
}

// Tables for the current frame, with fifth-pixel points once they have been
// asked for.  Returns false when they cannot be allocated.
bool EnsureTables(int subsample) {
  int factor = subsample != 0 ? 5 : 1;
  if (tables.vx != nullptr) {
    if (tables.factor == 1 && factor == 5) {
      FreeTables();
    } else if (tables.width != ImageWidth || tables.height != ImageHeight) {
      factor = std::max(factor, tables.factor);
      FreeTables();
    }
  }
  return tables.vx != nullptr || AllocateTables(factor);
}

// Number of plate constants per axis that ComputeRaDe reads for the order.
int TermsInUse(const PlateSolution* plate) {
  if (plate->OrderOfPlateConstants > 2) return 10;
  return plate->OrderOfPlateConstants > 1 ? 6 : 3;
}

// Bytes of the record that define its calibration: everything before the
// reference stars, and the stars in use.
std::size_t CalibrationBytes(const PlateSolution* plate) {
  const std::int32_t stars = std::clamp(plate->NumOfRefStars, 0, MaxRefStars);
  return offsetof(PlateSolution, RefStars) + static_cast<std::size_t>(stars) * sizeof(RefStar);
}

void SaveCalibration(const PlateSolution* plate) {
  std::memcpy(static_cast<void*>(savedPlate), plate, CalibrationBytes(plate));
  const int terms = TermsInUse(plate);
  for (int k = 1; k <= terms; ++k) {
    savedConstants[k - 1][0] = plate->PlateConstants[k][1];
    savedConstants[k - 1][1] = plate->PlateConstants[k][2];
  }
}

bool SameCalibration(const PlateSolution* plate) {
  // Equal headers hold equal star counts, so then the stars in use of both
  // have the same length.
  const std::size_t header = offsetof(PlateSolution, RefStars);
  if (std::memcmp(savedPlate, plate, header) != 0 ||
      std::memcmp(savedPlate->RefStars, plate->RefStars, CalibrationBytes(plate) - header) != 0) {
    return false;
  }
  const int terms = TermsInUse(plate);
  for (int k = 1; k <= terms; ++k) {
    if (savedConstants[k - 1][0] != plate->PlateConstants[k][1] ||
        savedConstants[k - 1][1] != plate->PlateConstants[k][2]) {
      return false;
    }
  }
  return true;
}

// Sky position of every table point at the current instant.  Row by row:
// first ComputeRaDe for every point (the right ascension waits in vx, the
// declination in vz), then the unit vectors, a loop of independent
// iterations that the processor overlaps.
void BuildTables(const PlateSolution* plate) {
  const double f = tables.factor;
  const auto columns = static_cast<std::size_t>(tables.columns);
  for (int r = 0; r < tables.rows; ++r) {
    const auto y = static_cast<float>(r / f);
    const std::size_t row = static_cast<std::size_t>(r) * columns;
    for (std::size_t c = 0; c < columns; ++c) {
      ComputeRaDe(plate, static_cast<float>(static_cast<double>(c) / f), y, &tables.vx[row + c],
                  &tables.vz[row + c], 0.0F, 0.0F, 0.0F, 0.0F);
    }
    for (std::size_t i = row; i < row + columns; ++i) {
      double sinA = 0.0, cosA = 0.0, sinD = 0.0, cosD = 0.0;
      SinCos(tables.vx[i] * (kPi / 12.0), &sinA, &cosA);
      SinCos(tables.vz[i] * (kPi / 180.0), &sinD, &cosD);
      tables.vx[i] = static_cast<float>(cosD * cosA);
      tables.vy[i] = static_cast<float>(cosD * sinA);
      tables.vz[i] = static_cast<float>(sinD);
    }
  }
  builtPlate = plate;
  builtFitCount = PlateFitCount;
  builtMode = OperationMode;
  builtOffset = SiderealOffset;
  turnHours = 0.0;
  turnCos = 1.0;
  turnSin = 0.0;
  SaveCalibration(plate);
  ResetStartGrids();
  mustBuild = false;
}

// An unguided camera at another instant: the same pixels see the sky turned
// about the pole by the change of the sidereal offset.  The tables keep the
// sky of the build; the turn is kept as one angle, always measured from the
// build, so repeated changes of time pile up no rounding.
void TurnTables(const PlateSolution* plate) {
  float ra = 0.0F;
  float de = 0.0F;
  ComputeRaDe(plate, 0.0F, 0.0F, &ra, &de, 0.0F, 0.0F, 0.0F, 0.0F);  // refreshes SiderealOffset
  // Whole days of sidereal time turn the sky back to where it was.
  const double hours = std::fmod(SiderealOffset - builtOffset, 24.0);
  if (hours == turnHours) return;
  turnHours = hours;
  turnCos = std::cos(hours * (kPi / 12.0));
  turnSin = std::sin(hours * (kPi / 12.0));
}

void BringUpToDate(const PlateSolution* plate) {
  const Instant now = CurrentInstant();
  bool build = mustBuild || plate != builtPlate || PlateFitCount != builtFitCount ||
               OperationMode != builtMode;
  if (!build && !(now == savedInstant)) {
    if (!SameCalibration(plate)) {
      build = true;
    } else if (OperationMode == 0) {
      TurnTables(plate);
    } else if (OperationMode != 1) {
      // Drifting (and any other value, which ComputeRaDe treats as
      // drifting): the drift frame turns with the time, so no single turn
      // of the tables follows it.
      build = true;
    }
  }
  if (build) BuildTables(plate);
  savedInstant = now;
}

// Start-grid cell of a coordinate already scaled to cells: floor, clamped to
// 0..last (a value outside the catalogue's range, or not a number, must not
// index outside the grid).
int Cell(double v, int last) {
  if (!(v >= 0.0)) return 0;
  if (v >= last) return last;
  return static_cast<int>(v);
}

struct SearchResult {
  int column, row;
  double chord2;  // squared chord between the star and the point
};

// Pattern search over the table for the point nearest to the unit vector
// (sx, sy, sz), from (column, row) with the initial step `step`.
SearchResult Search(double sx, double sy, double sz, int column, int row, int step) {
  const int columns = tables.columns;
  const int rows = tables.rows;
  const float* vx = tables.vx;
  const float* vy = tables.vy;
  const float* vz = tables.vz;
  auto chord2 = [&](int c, int r) {
    const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) +
                          static_cast<std::size_t>(c);
    const double dx = sx - vx[i];
    const double dy = sy - vy[i];
    const double dz = sz - vz[i];
    return dx * dx + dy * dy + dz * dz;
  };

  // Directions in the order tried: up, left, right, down; opposite = 3 - d.
  constexpr int kNone = -1;
  constexpr int kDc[4] = {0, -1, 1, 0};
  constexpr int kDr[4] = {-1, 0, 0, 1};

  double best = chord2(column, row);
  int last = kNone;
  bool moved = false;
  for (;;) {
    if (!moved) {
      step /= 2;
      last = kNone;
    }
    moved = false;
    for (int d = 0; d < 4; ++d) {
      if (last != kNone && d == 3 - last) continue;
      const int c = column + kDc[d] * step;
      const int r = row + kDr[d] * step;
      if (c < 0 || c >= columns || r < 0 || r >= rows) continue;
      const double value = chord2(c, r);
      if (value < best - kMinChordGain) {
        if (d == last) step *= 2;
        column = c;
        row = r;
        best = value;
        last = d;
        moved = true;
        break;
      }
    }
    if (!moved && step <= 1) break;
  }
  return {column, row, best};
}

}  // namespace

void ComputeXY(const PlateSolution* plate, int subsample, float ra, float sinRa, float cosRa,
               float de, float sinDe, float cosDe, float* x, float* y) {
  if (!EnsureTables(subsample)) {
    FormatMessage("\nWARNING: Could not allocate memory in ComputeXY.\n");
    PrintMessage();
    *x = ComputeXYFailedX;
    *y = ComputeXYFailedY;
    return;
  }
  BringUpToDate(plate);

  const int f = tables.factor;
  const std::size_t cell =
      static_cast<std::size_t>(Cell(std::floor(de + 90.5), kDeCells - 1)) * kRaCells +
      static_cast<std::size_t>(Cell(std::floor(ra * 15.0 + 0.5), kRaCells - 1));
  const std::uint8_t startColumn = tables.columnGrid[cell];
  const std::uint8_t startRow = tables.rowGrid[cell];
  // A cell never used since the last reset starts at the middle of the frame
  // with a step that spans it.
  const bool fresh = startColumn == static_cast<std::uint8_t>(ImageWidth / 4) &&
                     startRow == static_cast<std::uint8_t>(ImageHeight / 4);
  const int column = std::min(2 * startColumn, tables.columns - 1);
  const int row = std::min(2 * startRow, tables.rows - 1);

  // The star turned back by the sky's turn since the build (a point at
  // right ascension a in the tables stands at a + turn now).
  const double x0 = static_cast<double>(cosDe) * cosRa;
  const double y0 = static_cast<double>(cosDe) * sinRa;
  const double sx = x0 * turnCos + y0 * turnSin;
  const double sy = y0 * turnCos - x0 * turnSin;
  const double sz = sinDe;
  const SearchResult found = Search(sx, sy, sz, column, row, fresh ? 256 * f : 2 * f);
  tables.columnGrid[cell] = static_cast<std::uint8_t>(found.column / 2);
  tables.rowGrid[cell] = static_cast<std::uint8_t>(found.row / 2);

  // Angular distance of the star from the point, degrees.
  const double d = 2.0 * std::asin(std::min(1.0, std::sqrt(found.chord2) / 2.0)) * (180.0 / kPi);
  double px = found.column / static_cast<double>(f);
  double py = found.row / static_cast<double>(f);
  // Beyond two pixels' worth of angle the star lies outside the frame: an
  // answer on the edge is pushed outwards by the distance in pixels (0.707 of
  // it along each axis beyond a corner).  A field size that is not set gives
  // no scale, so the answer then stands.
  if (FieldSizeDeg > 0 && d > 2.0 * FieldSizeDeg / ImageHeight) {
    const bool left = found.column == 0;
    const bool right = found.column == tables.columns - 1;
    const bool top = found.row == 0;
    const bool bottom = found.row == tables.rows - 1;
    const double along = (left || right) && (top || bottom) ? 0.707 : 1.0;
    const double n = std::floor(d * along * ImageHeight / FieldSizeDeg);
    if (left) px -= n;
    if (right) px += n;
    if (top) py -= n;
    if (bottom) py += n;
  }
  *x = static_cast<float>(px);
  *y = static_cast<float>(py);
}
