#include "calibration/meteor_path/meteor_path.h"

#include <cmath>
#include <cstdlib>

#include "calibration/geometry/path_frame.h"
#include "calibration/geometry/sphere.h"
#include "calibration/meteor_path/path_alt_az.h"
#include "common/globals.h"
#include "common/units.h"
#include "tool/console/messages.h"

PathVelocityFit MeanPathVelocityFit = FitPathVelocity;
AllocationHook ComputeMeanMeteorPathAllocate = std::malloc;

namespace {

// Seconds in the minute that the point times count.
constexpr double kSecondsPerMinute = 60.0;

// A moment system whose determinant is at most this fraction of the product
// of its diagonal (its largest possible value) counts as singular.  The
// ratio does not change with the unit of time.
constexpr double kSingularRatio = 1e-12;

// Work arrays of MaxMeteorPoints values each, allocated on the first call
// and kept for the program's life.
struct MeanPathState {
  bool firstCall = true;
  double* unit[3] = {};      // unit vector of each measured point
  double* tau = nullptr;     // continuous time of each point, s
  double* along = nullptr;   // position along the path in the current fit, radians
  double* fitted = nullptr;  // fitted position along the path, radians
  // Per point: the sum of its pair terms (see PairTerm) with every other
  // used point, and how many of those pairs have a direction.
  double* pairSum[3] = {};
  int* pairCount = nullptr;
};
MeanPathState state;

void FreeWorkArrays() {
  for (int c = 0; c < 3; ++c) {
    std::free(state.unit[c]);
    std::free(state.pairSum[c]);
  }
  std::free(state.tau);
  std::free(state.along);
  std::free(state.fitted);
  std::free(state.pairCount);
  state = MeanPathState{};
}

template <typename T>
T* AllocatePoints() {
  return static_cast<T*>(
      ComputeMeanMeteorPathAllocate(sizeof(T) * static_cast<std::size_t>(MaxMeteorPoints)));
}

void AllocateWorkArrays() {
  bool ok = true;
  auto take = [&ok](auto* p) {
    ok = ok && p != nullptr;
    return p;
  };
  for (int c = 0; c < 3; ++c) {
    state.unit[c] = take(AllocatePoints<double>());
    state.pairSum[c] = take(AllocatePoints<double>());
  }
  state.tau = take(AllocatePoints<double>());
  state.along = take(AllocatePoints<double>());
  state.fitted = take(AllocatePoints<double>());
  state.pairCount = take(AllocatePoints<int>());
  if (!ok) {
    FreeWorkArrays();
    ReportMessage("\nERROR: Could not allocate memory in ComputeMeanMeteorPath.\n");
    EndProgram(-1);
  }
  state.firstCall = false;
}

// ---------------------------------------------------------------------------
// Polynomial least squares on moments.

// Determinant of the n x n matrix a (row-major, n <= 4) by expansion along
// the first row.
double Determinant(const double* a, int n) {
  if (n == 1) return a[0];
  double minor[9];
  double sum = 0.0;
  double sign = 1.0;
  for (int col = 0; col < n; ++col) {
    int m = 0;
    for (int r = 1; r < n; ++r) {
      for (int q = 0; q < n; ++q) {
        if (q != col) minor[m++] = a[r * n + q];
      }
    }
    sum += sign * a[col] * Determinant(minor, n - 1);
    sign = -sign;
  }
  return sum;
}

// moments[0 .. 2 degree]: sums of x^k; rhs[0 .. degree]: sums of x^k y;
// c: out, coefficients c[0] + c[1] x + ... of the least-squares polynomial,
// those above the degree used set to 0.  Solves the normal equations
// sum over q of moments[r + q] c[q] = rhs[r] by Cramer's rule, dropping
// the degree while the system is singular.  Returns the degree used, or -1
// (all c 0) when moments[0], the number of values, is not positive.
int SolveMomentEquations(const double* moments, const double* rhs, int degree, double c[4]) {
  for (int q = 0; q < 4; ++q) c[q] = 0.0;
  for (int d = degree; d >= 0; --d) {
    const int size = d + 1;
    double matrix[16];
    double diagonal = 1.0;
    for (int r = 0; r < size; ++r) {
      for (int q = 0; q < size; ++q) matrix[r * size + q] = moments[r + q];
      diagonal *= moments[2 * r];
    }
    const double det = Determinant(matrix, size);
    // For these positive semidefinite systems 0 <= det <= diagonal.
    if (!(diagonal > 0.0) || !(det > kSingularRatio * diagonal)) continue;
    for (int q = 0; q < size; ++q) {
      double replaced[16];
      for (int r = 0; r < size; ++r) {
        for (int k = 0; k < size; ++k) replaced[r * size + k] = k == q ? rhs[r] : matrix[r * size + k];
      }
      c[q] = Determinant(replaced, size) / det;
    }
    return d;
  }
  return -1;
}

double Polynomial(const double c[4], double x) { return ((c[3] * x + c[2]) * x + c[1]) * x + c[0]; }

// Calls segment(i, k) for each segment of the motion: from each used point
// i to the next used point k, unless both carry one time.
template <typename Segment>
void ForEachSegment(int n, const double* times, const int* excluded, Segment segment) {
  int previous = -1;
  for (int k = 0; k < n; ++k) {
    if (excluded[k] != 0) continue;
    if (previous >= 0 && times[k] != times[previous]) segment(previous, k);
    previous = k;
  }
}

void CopyAlong(int n, const double* along, double* fitted, float* velocity) {
  for (int k = 0; k < n; ++k) fitted[k] = along[k];
  *velocity = 0.0F;
}

// ---------------------------------------------------------------------------
// The pole of the path: the sum over pairs (i, j), i before j, of used
// points of (tau_j - tau_i) (u_i x u_j) / |u_i x u_j|.  The pair terms
// depend only on the points, so each call sums them once: per point over
// its pairs, and in total.  A leave-one-out pole is the total less the
// point's own sum, and a removal takes the point's terms off the others.

// Pair term of points i < j into term; false when the pair has no
// direction (equal positions, or equal times).
bool PairTerm(int i, int j, double term[3]) {
  const double* const* u = state.unit;
  const double cx = u[1][i] * u[2][j] - u[2][i] * u[1][j];
  const double cy = u[2][i] * u[0][j] - u[0][i] * u[2][j];
  const double cz = u[0][i] * u[1][j] - u[1][i] * u[0][j];
  const double length = std::sqrt(cx * cx + cy * cy + cz * cz);
  const double dt = state.tau[j] - state.tau[i];
  if (length == 0.0 || dt == 0.0) return false;
  const double w = dt / length;
  term[0] = w * cx;
  term[1] = w * cy;
  term[2] = w * cz;
  return true;
}

struct PoleSums {
  double total[3];
  int pairs;  // pairs with a direction among the used points
};

void SumPairs(int n, const std::int32_t* excluded, PoleSums* sums) {
  for (int c = 0; c < 3; ++c) {
    sums->total[c] = 0.0;
    for (int i = 0; i < n; ++i) state.pairSum[c][i] = 0.0;
  }
  sums->pairs = 0;
  for (int i = 0; i < n; ++i) state.pairCount[i] = 0;
  for (int i = 0; i < n; ++i) {
    if (excluded[i] != 0) continue;
    for (int j = i + 1; j < n; ++j) {
      double term[3];
      if (excluded[j] != 0 || !PairTerm(i, j, term)) continue;
      for (int c = 0; c < 3; ++c) {
        state.pairSum[c][i] += term[c];
        state.pairSum[c][j] += term[c];
        sums->total[c] += term[c];
      }
      ++state.pairCount[i];
      ++state.pairCount[j];
      ++sums->pairs;
    }
  }
}

// Takes the terms of point r, just excluded, off the sums.
void RemovePairs(int n, const std::int32_t* excluded, int r, PoleSums* sums) {
  for (int c = 0; c < 3; ++c) sums->total[c] -= state.pairSum[c][r];
  sums->pairs -= state.pairCount[r];
  for (int k = 0; k < n; ++k) {
    double term[3];
    if (k == r || excluded[k] != 0 || !PairTerm(k < r ? k : r, k < r ? r : k, term)) continue;
    for (int c = 0; c < 3; ++c) state.pairSum[c][k] -= term[c];
    --state.pairCount[k];
  }
}

// ---------------------------------------------------------------------------
// One fit on the points whose flags are 0.

// The angle brought within pi of the reference by whole turns.
double Unwrapped(double angle, double reference) {
  while (angle - reference > Pi) angle -= TwoPi;
  while (angle - reference < -Pi) angle += TwoPi;
  return angle;
}

// Frame longitudes of all points, continuous along the used points in index
// order; a flagged point is taken within pi of the used point before it (the
// first used point when none is before it), so that it cannot turn the
// used points after it by a whole turn.
void PositionsAlongPath(const PathFrame* frame, int n, const std::int32_t* excluded) {
  const double* const* u = state.unit;
  for (int i = 0; i < n; ++i) {
    const double x1 = frame->CosB * u[0][i] - frame->SinB * u[1][i];
    const double y = frame->SinB * u[0][i] + frame->CosB * u[1][i];
    const double x = frame->CosC * x1 - frame->SinC * u[2][i];
    state.along[i] = x == 0.0 && y == 0.0 ? 0.0 : std::atan2(y, x);
  }
  int firstUsed = -1;
  int lastUsed = -1;
  for (int i = 0; i < n; ++i) {
    if (excluded[i] != 0) continue;
    if (lastUsed >= 0) state.along[i] = Unwrapped(state.along[i], state.along[lastUsed]);
    if (firstUsed < 0) firstUsed = i;
    lastUsed = i;
  }
  if (firstUsed < 0) return;
  int reference = firstUsed;
  for (int i = 0; i < n; ++i) {
    if (excluded[i] == 0) {
      reference = i;
    } else {
      state.along[i] = Unwrapped(state.along[i], state.along[reference]);
    }
  }
}

// Fits the path about the pole sum; frame and velocity (rad/s) out.
void FitPath(const double pole[3], int n, const std::int32_t* excluded, PathFrame* frame, float* velocity) {
  SetPathFrame(pole, frame);
  PositionsAlongPath(frame, n, excluded);
  MeanPathVelocityFit(n, state.tau, state.along, excluded, state.fitted, velocity);
}

// Angle between point i and its fitted position on the circle, radians.
double Deviation(const PathFrame* frame, int i) {
  const double v[3] = {state.unit[0][i], state.unit[1][i], state.unit[2][i]};
  double f[3];
  ToPathFrame(frame, v, f);
  const double r = std::hypot(f[0], f[1]);
  const double sinAlong = r > 0.0 ? f[1] / r : 0.0;
  const double cosAlong = r > 0.0 ? f[0] / r : 1.0;
  const double fitted = state.fitted[i];
  return AngularDistance(std::sin(fitted), std::cos(fitted), 0.0, 1.0, sinAlong, cosAlong, f[2], r);
}

// Right ascension in hours as a float below 24 (a value that rounds to 24
// is 0).
float RaHours(double ra) {
  const auto hours = static_cast<float>(ra * HoursPerRadian);
  return hours >= 24.0F ? 0.0F : hours;
}

// Work arrays from the track: unit vectors and continuous times.
void PreparePoints(const MeteorTrack* track) {
  const int n = track->NumOfPoints;
  for (int i = 0; i < n; ++i) {
    const double ra = track->Ra[i] * RadiansPerHour;
    const double de = track->De[i] * RadiansPerDegree;
    state.unit[0][i] = std::cos(ra) * std::cos(de);
    state.unit[1][i] = std::sin(ra) * std::cos(de);
    state.unit[2][i] = std::sin(de);
    double t = track->Time[i];
    if (i > 0 && t < state.tau[i - 1]) t += kSecondsPerMinute;
    state.tau[i] = t;
  }
}

// Tracks of fewer than three points: the measured points are the path.
void ShortTrack(const PlateSolution* plate, MeteorTrack* track) {
  const int n = track->NumOfPoints;
  track->NumOfUsedPoints = n;
  track->RmsDeviation = 0.0F;
  track->AngularVelocity = 0.0F;
  if (n < 2) return;
  double dt = static_cast<double>(track->Time[1]) - track->Time[0];
  if (dt < 0.0) dt += kSecondsPerMinute;
  const double a0 = track->Ra[0] * RadiansPerHour, d0 = track->De[0] * RadiansPerDegree;
  const double a1 = track->Ra[1] * RadiansPerHour, d1 = track->De[1] * RadiansPerDegree;
  const double distance = AngularDistance(std::sin(a0), std::cos(a0), std::sin(d0), std::cos(d0),
                                          std::sin(a1), std::cos(a1), std::sin(d1), std::cos(d1));
  // Two points at one time give no speed.
  if (dt != 0.0) track->AngularVelocity = static_cast<float>(distance * DegreesPerRadian / dt);
  ComputePathAltAz(plate, track);
}

// The smallest number of used points that removal may leave.
int LowerLimitOfUsedPoints(int used) {
  int limit = 9 * used / 10;
  if (used - limit < 3) limit = used - 3;
  if (limit < MinPathPoints) limit = MinPathPoints;
  return limit;
}

// Removes outliers one per pass; returns the number of used points left.
int RemoveOutliers(MeteorTrack* track, int used, PoleSums* sums) {
  const int n = track->NumOfPoints;
  std::int32_t* excluded = track->Excluded;
  // Two pixels along the field's height, degrees; only a positive finite
  // threshold (both settings known) removes anything.
  const double threshold = FieldSizeDeg * 2.0 / ImageHeight;
  if (!(threshold > 0.0) || !std::isfinite(threshold)) return used;
  const int limit = LowerLimitOfUsedPoints(used);
  while (used > limit && used > 2) {
    int candidate = -1;
    double largest = 0.0;
    for (int k = 0; k < n; ++k) {
      // A point without whose pairs no pole is left is no candidate.
      if (excluded[k] != 0 || sums->pairs - state.pairCount[k] == 0) continue;
      const double pole[3] = {sums->total[0] - state.pairSum[0][k], sums->total[1] - state.pairSum[1][k],
                              sums->total[2] - state.pairSum[2][k]};
      excluded[k] = 1;
      PathFrame frame;
      float velocity = 0.0F;
      FitPath(pole, n, excluded, &frame, &velocity);
      excluded[k] = 0;
      // The score is k's own distance from the path fitted without it; the
      // others' distances from that fit decide nothing (the final fit gives
      // the scatter).
      const double score = Deviation(&frame, k);
      if (score > largest) {
        largest = score;
        candidate = k;
      }
    }
    if (candidate < 0 || !(largest * DegreesPerRadian > threshold)) break;
    excluded[candidate] = 1;
    --used;
    RemovePairs(n, excluded, candidate, sums);
  }
  return used;
}

}  // namespace

void FitPathVelocity(int n, const double* times, const double* along, const int* excluded, double* fitted,
                     float* velocity) {
  int segments = 0;
  double midSum = 0.0;
  ForEachSegment(n, times, excluded, [&](int i, int k) {
    midSum += (times[k] + times[i]) * 0.5;
    ++segments;
  });
  if (segments == 0) {
    CopyAlong(n, along, fitted, velocity);
    return;
  }
  const double meanMid = midSum / segments;
  double s[5] = {};
  double r[3] = {};
  ForEachSegment(n, times, excluded, [&](int i, int k) {
    const double speed = std::fabs(along[k] - along[i]) / (times[k] - times[i]);
    const double mu = (times[k] + times[i]) * 0.5 - meanMid;
    const double mu2 = mu * mu;
    s[0] += 1.0;
    s[1] += mu;
    s[2] += mu2;
    s[3] += mu2 * mu;
    s[4] += mu2 * mu2;
    r[0] += speed;
    r[1] += mu * speed;
    r[2] += mu2 * speed;
  });
  const int degree = segments < 4 ? 0 : segments < 8 ? 1 : 2;
  double c[4];
  SolveMomentEquations(s, r, degree, c);

  fitted[0] = along[0];
  for (int k = 1; k < n; ++k) {
    fitted[k] =
        fitted[k - 1] + (times[k] - times[k - 1]) * Polynomial(c, (times[k] + times[k - 1]) * 0.5 - meanMid);
  }
  // The offset is the mean over the points the fit used; flagged points
  // follow the same curve.
  double offset = 0.0;
  int used = 0;
  for (int k = 0; k < n; ++k) {
    if (excluded[k] != 0) continue;
    offset += fitted[k] - along[k];
    ++used;
  }
  offset /= used;
  for (int k = 0; k < n; ++k) fitted[k] -= offset;
  *velocity = static_cast<float>(Polynomial(c, times[0] - meanMid));
}

void FitPathPolynomial(int n, const double* times, const double* along, const int* excluded, double* fitted,
                       float* velocity) {
  double timeSum = 0.0;
  int used = 0;
  for (int k = 0; k < n; ++k) {
    if (excluded[k] != 0) continue;
    timeSum += times[k];
    ++used;
  }
  if (used == 0) {
    CopyAlong(n, along, fitted, velocity);
    return;
  }
  const double meanTime = timeSum / used;
  double x[7] = {};
  double y[4] = {};
  for (int k = 0; k < n; ++k) {
    if (excluded[k] != 0) continue;
    const double d = times[k] - meanTime;
    double power = 1.0;
    for (int p = 0; p < 7; ++p) {
      x[p] += power;
      if (p < 4) y[p] += power * along[k];
      power *= d;
    }
  }
  const int degree = used < 8 ? 1 : used < 10 ? 2 : 3;
  double c[4];
  SolveMomentEquations(x, y, degree, c);
  for (int k = 0; k < n; ++k) fitted[k] = Polynomial(c, times[k] - meanTime);
  const double d0 = times[0] - meanTime;
  *velocity = static_cast<float>(c[1] + 2.0 * c[2] * d0 + 3.0 * c[3] * d0 * d0);
}

int ComputeMeanMeteorPath(const PlateSolution* plate, MeteorTrack* track, int removeOutliers) {
  const int n = track->NumOfPoints;
  if (n < 0 || n > MaxMeteorPoints) {
    ReportMessage("\nERROR: Invalid number of points (%d) in ComputeMeanMeteorPath.\n", n);
    return 0;
  }
  if (state.firstCall) AllocateWorkArrays();

  for (int i = 0; i < n; ++i) {
    track->MeanRa[i] = track->Ra[i];
    track->MeanDe[i] = track->De[i];
  }
  if (n < 3) {
    ShortTrack(plate, track);
    return 1;
  }

  PreparePoints(track);
  std::int32_t* excluded = track->Excluded;
  int used = 0;
  for (int i = 0; i < n; ++i) used += excluded[i] == 0 ? 1 : 0;
  PoleSums sums;
  SumPairs(n, excluded, &sums);
  if (removeOutliers != 0) used = RemoveOutliers(track, used, &sums);
  track->NumOfUsedPoints = used;

  if (sums.pairs == 0) {
    // Fewer than two distinct used positions (or times): no circle; the
    // measured points stay the path.
    track->AngularVelocity = 0.0F;
    track->RmsDeviation = 0.0F;
  } else {
    PathFrame frame;
    float velocity = 0.0F;
    FitPath(sums.total, n, excluded, &frame, &velocity);
    track->AngularVelocity = static_cast<float>(velocity * DegreesPerRadian);
    double sumOfSquares = 0.0;
    for (int i = 0; i < n; ++i) {
      if (excluded[i] != 0) continue;
      const double d = Deviation(&frame, i);
      sumOfSquares += d * d;
    }
    track->RmsDeviation = static_cast<float>(std::sqrt(sumOfSquares / used) * DegreesPerRadian);
    for (int i = 0; i < n; ++i) {
      double ra = 0.0;
      double de = 0.0;
      PathFrameToSky(&frame, state.fitted[i], 0.0, &ra, &de);
      track->MeanRa[i] = RaHours(ra);
      track->MeanDe[i] = static_cast<float>(de * DegreesPerRadian);
    }
  }
  ComputePathAltAz(plate, track);
  return 1;
}

void ResetMeanMeteorPath() {
  FreeWorkArrays();
  MeanPathVelocityFit = FitPathVelocity;
  ComputeMeanMeteorPathAllocate = std::malloc;
}
