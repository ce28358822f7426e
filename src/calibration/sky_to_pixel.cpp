#include "calibration/sky_to_pixel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "calibration/plate.h"
#include "common/globals.h"
#include "common/units.h"
#include "tool/console/messages.h"

AllocationHook ComputeXYAllocate = std::malloc;

namespace {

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
  if (a > Pi) a -= 2.0 * Pi;
  if (a > Pi) a -= 2.0 * Pi;
  if (a < -Pi) a += 2.0 * Pi;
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

// Module state: the tables and what they were built from.  The record
// pointer, the fit count and the mount are compared on every call; the copy
// of the whole record and of its plate constants only when the instant has
// changed.
struct SkyToPixelState {
  Tables tables;
  bool mustBuild = true;  // the tables do not describe any calibration yet
  const PlateSolution* builtPlate = nullptr;
  std::uint32_t builtFitCount = 0;
  std::int32_t builtMode = 0;
  PlateSolution* savedPlate = nullptr;  // allocated with the tables
  double savedConstants[10][2] = {};
  Instant savedObservation{};  // the instants of the latest call
  Instant savedReference{};
  double builtOffset = 0.0;  // SiderealOffset of the full build, hours
  // Sidereal hours that the sky has turned since the build (unguided
  // cameras), with the cosine and sine of that angle.  A query turns the star
  // back by it instead of turning every table point forward.
  double turnHours = 0.0;
  double turnCos = 1.0;
  double turnSin = 0.0;
};
SkyToPixelState state;

void FreeTables() {
  for (void* p : {static_cast<void*>(state.tables.vx), static_cast<void*>(state.tables.vy),
                  static_cast<void*>(state.tables.vz), static_cast<void*>(state.tables.columnGrid),
                  static_cast<void*>(state.tables.rowGrid), static_cast<void*>(state.savedPlate)}) {
    std::free(p);
  }
  state.tables = Tables{};
  state.savedPlate = nullptr;
  state.mustBuild = true;
}

// Every start cell back at the middle of the frame (for whole-pixel tables).
void ResetStartGrids() {
  std::memset(state.tables.columnGrid, ImageWidth / 4, kGridCells);
  std::memset(state.tables.rowGrid, ImageHeight / 4, kGridCells);
}

// Allocates every array for `factor` points per pixel of the current frame;
// on any failure frees what it got and returns false.
bool AllocateTables(int factor) {
  if (ImageWidth <= 0 || ImageHeight <= 0) return false;
  const auto columns = static_cast<std::size_t>(factor) * static_cast<std::size_t>(ImageWidth);
  const auto rows = static_cast<std::size_t>(factor) * static_cast<std::size_t>(ImageHeight);
  if (columns > kMaxTableEntries / rows) return false;
  const std::size_t bytes = columns * rows * sizeof(float);

  state.tables.factor = factor;
  state.tables.width = ImageWidth;
  state.tables.height = ImageHeight;
  state.tables.columns = static_cast<int>(columns);
  state.tables.rows = static_cast<int>(rows);
  state.tables.vx = static_cast<float*>(ComputeXYAllocate(bytes));
  state.tables.vy = static_cast<float*>(ComputeXYAllocate(bytes));
  state.tables.vz = static_cast<float*>(ComputeXYAllocate(bytes));
  state.tables.columnGrid = static_cast<std::uint8_t*>(ComputeXYAllocate(kGridCells));
  state.tables.rowGrid = static_cast<std::uint8_t*>(ComputeXYAllocate(kGridCells));
  state.savedPlate = static_cast<PlateSolution*>(ComputeXYAllocate(sizeof(PlateSolution)));
  if (state.tables.vx == nullptr || state.tables.vy == nullptr || state.tables.vz == nullptr ||
      state.tables.columnGrid == nullptr || state.tables.rowGrid == nullptr || state.savedPlate == nullptr) {
    FreeTables();
    return false;
  }
  ResetStartGrids();
  state.mustBuild = true;
  return true;
}

// Tables for the current frame, with fifth-pixel points once they have been
// asked for.  Returns false when they cannot be allocated.
bool EnsureTables(int subsample) {
  int factor = subsample != 0 ? 5 : 1;
  if (state.tables.vx != nullptr) {
    if (state.tables.factor == 1 && factor == 5) {
      FreeTables();
    } else if (state.tables.width != ImageWidth || state.tables.height != ImageHeight) {
      factor = std::max(factor, state.tables.factor);
      FreeTables();
    }
  }
  return state.tables.vx != nullptr || AllocateTables(factor);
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
  std::memcpy(static_cast<void*>(state.savedPlate), plate, CalibrationBytes(plate));
  const int terms = TermsInUse(plate);
  for (int k = 1; k <= terms; ++k) {
    state.savedConstants[k - 1][0] = plate->PlateConstants[k][1];
    state.savedConstants[k - 1][1] = plate->PlateConstants[k][2];
  }
}

bool SameCalibration(const PlateSolution* plate) {
  // Equal headers hold equal star counts, so then the stars in use of both
  // have the same length.
  const std::size_t header = offsetof(PlateSolution, RefStars);
  if (std::memcmp(state.savedPlate, plate, header) != 0 ||
      std::memcmp(state.savedPlate->RefStars, plate->RefStars, CalibrationBytes(plate) - header) != 0) {
    return false;
  }
  const int terms = TermsInUse(plate);
  for (int k = 1; k <= terms; ++k) {
    if (state.savedConstants[k - 1][0] != plate->PlateConstants[k][1] ||
        state.savedConstants[k - 1][1] != plate->PlateConstants[k][2]) {
      return false;
    }
  }
  return true;
}

// Sky position of every table point at the current instant.  Row by row:
// first the pixel-to-sky conversion of every point (the right ascension
// waits in vx, the declination in vz), then the unit vectors, a loop of
// independent iterations that the processor overlaps.  The transfer to the
// observation instant is computed once for the whole build.
void BuildTables(const PlateSolution* plate) {
  const SkyTransfer transfer = CurrentSkyTransfer();
  if (transfer.Mode != 1) SiderealOffset = transfer.SiderealHours;  // as ComputeRaDe leaves it
  const double f = state.tables.factor;
  const auto columns = static_cast<std::size_t>(state.tables.columns);
  for (int r = 0; r < state.tables.rows; ++r) {
    const auto y = static_cast<float>(r / f);
    const std::size_t row = static_cast<std::size_t>(r) * columns;
    for (std::size_t c = 0; c < columns; ++c) {
      PixelToSky(plate, static_cast<float>(static_cast<double>(c) / f), y, 0.0F, 0.0F, 0.0F, 0.0F, transfer,
                 &state.tables.vx[row + c], &state.tables.vz[row + c]);
    }
    for (std::size_t i = row; i < row + columns; ++i) {
      double sinA = 0.0, cosA = 0.0, sinD = 0.0, cosD = 0.0;
      SinCos(state.tables.vx[i] * RadiansPerHour, &sinA, &cosA);
      SinCos(state.tables.vz[i] * RadiansPerDegree, &sinD, &cosD);
      state.tables.vx[i] = static_cast<float>(cosD * cosA);
      state.tables.vy[i] = static_cast<float>(cosD * sinA);
      state.tables.vz[i] = static_cast<float>(sinD);
    }
  }
  state.builtPlate = plate;
  state.builtFitCount = PlateFitCount;
  state.builtMode = OperationMode;
  state.builtOffset = SiderealOffset;
  state.turnHours = 0.0;
  state.turnCos = 1.0;
  state.turnSin = 0.0;
  SaveCalibration(plate);
  ResetStartGrids();
  state.mustBuild = false;
}

// An unguided camera at another instant: the same pixels see the sky turned
// about the pole by the change of the sidereal offset.  The tables keep the
// sky of the build; the turn is kept as one angle, always measured from the
// build, so repeated changes of time pile up no rounding.
void TurnTables() {
  SiderealOffset = CurrentSkyTransfer().SiderealHours;  // as ComputeRaDe leaves it
  // Whole days of sidereal time turn the sky back to where it was.
  const double hours = std::fmod(SiderealOffset - state.builtOffset, 24.0);
  if (hours == state.turnHours) return;
  state.turnHours = hours;
  state.turnCos = std::cos(hours * RadiansPerHour);
  state.turnSin = std::sin(hours * RadiansPerHour);
}

void BringUpToDate(const PlateSolution* plate) {
  const Instant observation = ObservationInstant();
  const Instant reference = ReferenceInstant();
  bool build = state.mustBuild || plate != state.builtPlate || PlateFitCount != state.builtFitCount ||
               OperationMode != state.builtMode;
  if (!build && !(observation == state.savedObservation && reference == state.savedReference)) {
    if (!SameCalibration(plate)) {
      build = true;
    } else if (OperationMode == 0) {
      TurnTables();
    } else if (OperationMode != 1) {
      // Drifting (and any other value, which ComputeRaDe treats as
      // drifting): the drift frame turns with the time, so no single turn
      // of the tables follows it.
      build = true;
    }
  }
  if (build) BuildTables(plate);
  state.savedObservation = observation;
  state.savedReference = reference;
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
  const int columns = state.tables.columns;
  const int rows = state.tables.rows;
  const float* vx = state.tables.vx;
  const float* vy = state.tables.vy;
  const float* vz = state.tables.vz;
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

  const int f = state.tables.factor;
  const std::size_t cell =
      static_cast<std::size_t>(Cell(std::floor(de + 90.5), kDeCells - 1)) * kRaCells +
      static_cast<std::size_t>(Cell(std::floor(ra * 15.0 + 0.5), kRaCells - 1));
  const std::uint8_t startColumn = state.tables.columnGrid[cell];
  const std::uint8_t startRow = state.tables.rowGrid[cell];
  // A cell never used since the last reset starts at the middle of the frame
  // with a step that spans it.
  const bool fresh = startColumn == static_cast<std::uint8_t>(ImageWidth / 4) &&
                     startRow == static_cast<std::uint8_t>(ImageHeight / 4);
  const int column = std::min(2 * startColumn, state.tables.columns - 1);
  const int row = std::min(2 * startRow, state.tables.rows - 1);

  // The star turned back by the sky's turn since the build (a point at
  // right ascension a in the tables stands at a + turn now).
  const double x0 = static_cast<double>(cosDe) * cosRa;
  const double y0 = static_cast<double>(cosDe) * sinRa;
  const double sx = x0 * state.turnCos + y0 * state.turnSin;
  const double sy = y0 * state.turnCos - x0 * state.turnSin;
  const double sz = sinDe;
  const SearchResult found = Search(sx, sy, sz, column, row, fresh ? 256 * f : 2 * f);
  state.tables.columnGrid[cell] = static_cast<std::uint8_t>(found.column / 2);
  state.tables.rowGrid[cell] = static_cast<std::uint8_t>(found.row / 2);

  // Angular distance of the star from the point, degrees.
  const double d = 2.0 * std::asin(std::min(1.0, std::sqrt(found.chord2) / 2.0)) * DegreesPerRadian;
  double px = found.column / static_cast<double>(f);
  double py = found.row / static_cast<double>(f);
  // Beyond two pixels' worth of angle the star lies outside the frame: an
  // answer on the edge is pushed outwards by the distance in pixels (0.707 of
  // it along each axis beyond a corner).  A field size that is not set gives
  // no scale, so the answer then stands.
  if (FieldSizeDeg > 0 && d > 2.0 * FieldSizeDeg / ImageHeight) {
    const bool left = found.column == 0;
    const bool right = found.column == state.tables.columns - 1;
    const bool top = found.row == 0;
    const bool bottom = found.row == state.tables.rows - 1;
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

void ResetSkyToPixel() {
  FreeTables();
  state = SkyToPixelState{};
  ComputeXYAllocate = std::malloc;
}
