// Records of a camera's calibration, the plate solution and its reference
// stars, and of one meteor seen by the camera.
//
// Records hold single-precision values; computations run in double precision
// and store their results back in single precision.
#pragma once

#include <cstdint>
#include <type_traits>

// Room for reference stars in one PlateSolution.
inline constexpr std::int32_t MaxRefStars = 99999;

// One reference star.  The same record is the entry of the projected star
// list of the catalogue projection, which alone fills the four derivatives.
struct RefStar {
  float Magnitude;     // catalogue magnitude
  float ColorIndex;    // B-V, magnitudes
  std::int32_t PixelSum;  // measured gamma-corrected pixel sum; 0 = not measured
  float Ra;            // right ascension at the reference instant, hours
  float De;            // declination, degrees
  float X, Y;          // measured position in the frame, pixels
  float DxDRa, DyDRa;  // local scale and direction, pixels per degree
  float DxDDe, DyDDe;
};

// Calibration of one camera: a gnomonic projection about the tangent point
// (CenterRa, CenterDe) whose standard coordinates xi and eta are polynomials
// of order 1 to 3 in the pixel offsets from (CenterOfPlateX, CenterOfPlateY).
//
// The record is one flat, trivially copyable block (it is cleared, copied and
// compared byte for byte); only the plate-constant matrix is reached through
// a pointer.  The tangent point is unset while CenterRa is exactly -1.0 and
// CenterDe exactly 100.0.  CenterVector, AxisP and AxisQ always belong to the
// current tangent point.
struct PlateSolution {
  float Longitude;          // site, degrees east positive
  float Latitude;           // site, degrees north positive
  std::int32_t Altitude;    // site height, metres
  std::int32_t SiteCode;    // station number
  float SiderealTime0h;     // local sidereal time at 0h UT of the date in use, hours [0, 24)
  std::int32_t NumOfRefStars;            // valid entries of RefStars
  std::int16_t OrderOfPlateConstants;    // 1 to 3
  std::int16_t NumOfPlateConstants;      // terms per axis: 3, 6 or 10
  float CenterOfPlateX, CenterOfPlateY;  // origin of the plate polynomial, pixels
  float CenterRa, CenterDe;              // tangent point, radians; RA in [0, 2 pi)
  float CenterAlt, CenterAz;             // tangent point at the reference instant, degrees (Az from north)
  float FieldWidth, FieldHeight;         // angular size of the frame, degrees
  float NominalLimMagnitude;             // magnitudes
  // 1-based matrix [1..NumOfPlateConstants][1..2]: column 1 the coefficients
  // of xi, column 2 those of eta, row k the coefficient of term k of
  // (dx, dy, 1, dx^2, dx dy, dy^2, dx^3, dx^2 dy, dx dy^2, dy^3).
  double** PlateConstants;
  float CenterVector[3];  // unit vector of the tangent point
  float AxisP[3];         // (cos a0 sin d0, sin a0 sin d0, -cos d0): towards decreasing declination
  float AxisQ[3];         // (sin a0, -cos a0, 0): towards decreasing right ascension
  float PhotometricSlope, PhotometricOffset;  // magnitude = a log10(pixel sum) + b
  float ColorIndexSlope, ColorIndexOffset;    // colour correction c (B-V) + d
  float MaxRefStarMagnitude;  // largest catalogue magnitude among the measured stars
  RefStar RefStars[MaxRefStars];
};

static_assert(std::is_trivially_copyable_v<PlateSolution>);
static_assert(std::is_standard_layout_v<PlateSolution>);

// Raised by every plate-constant fit, so that a cache built from a plate
// solution can tell cheaply that the calibration has changed since.
extern std::uint32_t PlateFitCount;

// Life cycle of a PlateSolution and of its plate-constant matrix.

// order: OrderOfPlateConstants, 1 to 3.  Returns the number of plate
// constants per axis, (order + 1)(order + 2) / 2: 3, 6 or 10.
std::int16_t PlateConstantCount(int order);

// Returns a PlateSolution of zero bytes (no matrix, every count 0), as the
// tool allocates it, or nullptr when memory is short.  FreePlateSolution
// releases it.
PlateSolution* NewPlateSolution();

// record: a PlateSolution with OrderOfPlateConstants 1 to 3.  Frees the
// PlateConstants matrix it holds and allocates one for the order (setting
// NumOfPlateConstants), [1..NumOfPlateConstants][1..2].  Returns false when
// the allocation fails (the pointer is then null).
bool ReallocatePlateConstants(PlateSolution* record);

// record: a PlateSolution.  Frees its PlateConstants matrix, if any, and
// sets the pointer to null.
void FreePlateConstants(PlateSolution* record);

// record: from NewPlateSolution, or nullptr.  Frees the matrix and the record.
void FreePlateSolution(PlateSolution* record);

// Room for points in one MeteorTrack (12 s of PAL video).
inline constexpr std::int32_t MaxMeteorPoints = 301;

// One detected meteor: its measured points and what the path fit, the path
// altitude and the shower assignment derive from them.
//
// The record belongs to the caller, which passes it by address; no module
// allocates, copies or frees it.  Arrays are indexed from 0 by the point
// number, in the order of the points' times.
struct MeteorTrack {
  std::int32_t NumOfPoints;                // measured points, 0 to MaxMeteorPoints
  std::int32_t NumOfUsedPoints;            // points whose Excluded flag is 0
  float HeightOffset;                      // added to the shower assignment's height model, km
  float Time[MaxMeteorPoints];             // seconds within the minute, [0, 60); may wrap to 0
  float AngularVelocity;                   // along the path at the first point's time, degrees per second
  float Ra[MaxMeteorPoints];               // measured right ascension, hours
  float De[MaxMeteorPoints];               // measured declination, degrees
  float MeanRa[MaxMeteorPoints];           // position on the mean path, hours [0, 24)
  float MeanDe[MaxMeteorPoints];           // position on the mean path, degrees
  std::int32_t Excluded[MaxMeteorPoints];  // non-zero: not used for the mean path; 1 = removed outlier
  float RmsDeviation;                      // RMS distance of the used points from the mean path, degrees
  // Highest points, azimuths counted from the south through the west, [0, 360):
  float PathTopAlt;    // point of the observed arc nearest the zenith, degrees
  float CircleTopAlt;  // highest point of the path's whole great circle, degrees
  float PathTopAz;
  float CircleTopAz;
  char ShowerCode[4];             // three characters and a zero; "SPO" when no shower fits
  float ExpectedAngularVelocity;  // expected of the assigned shower, degrees per second
  float RadiantDistance;          // angle between the path and the shower's radiant, degrees
};

static_assert(std::is_trivially_copyable_v<MeteorTrack>);
static_assert(std::is_standard_layout_v<MeteorTrack>);
