// The mean meteor path: one fit of 301 points (12 s of PAL video) beside
// Eigen's plain least squares of the same points; the worst case, 301
// points with 31 removal passes; and a typical meteor, 50 points with two
// outliers.  Tracks come from the tests' generator: points on a great
// circle seen through the wide-field camera with 0.25 px noise.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <cmath>
#include <numbers>
#include <vector>

#include "calibration/meteor_path/meteor_path.h"
#include "common/globals.h"
#include "support/meteor_tracks.h"
#include "support/plate_support.h"
#include "support/ratio_reporter.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A slow meteor across the field: 301 points 0.04 s apart, 2.5 deg/s
// slowing by 0.1 deg/s^2 (23 deg in 12 s); `outliers` points (every
// seventh from point 3) moved 1 to 2 deg across the path.
MeteorTrack LongTrack(int outliers) {
  MeteorMotion m;
  m.speedDegPerS = 2.5;
  m.accelerationDegPerS2 = -0.1;
  m.startTimeS = 50.0;
  std::vector<MovedPoint> moved;
  for (int k = 0; k < outliers; ++k)
    moved.push_back({3 + 7 * k, (k % 2 == 0 ? 1.0 : -1.0) * (1.0 + 0.025 * k)});
  return NoisyTrack(m, MaxMeteorPoints, WideFieldCamera(1), 0.25, 7, moved);
}

void SetUpModule() {
  ResetSharedSettings();
  ResetMeanMeteorPath();
  ImageHeight = 288;
  FieldSizeDeg = CameraFieldSizeDeg(WideFieldCamera(1), 384, ImageHeight);
}

// Runs ComputeMeanMeteorPath on a fresh copy of `track` per iteration
// (the copy, about 9 kB, is part of the time); returns the last result.
MeteorTrack RunMeanPath(benchmark::State& state, const MeteorTrack& track, int removeOutliers) {
  SetUpModule();
  PlatePtr plate = NewClearedPlate();
  plate->Latitude = 50.0F;
  MeteorTrack work = track;
  for (auto _ : state) {
    work = track;
    ComputeMeanMeteorPath(plate.get(), &work, removeOutliers);
    benchmark::DoNotOptimize(work);
  }
  state.counters["items"] = 1;
  state.counters["used"] = work.NumOfUsedPoints;
  return work;
}

void BM_MeanPath301NoRemoval(benchmark::State& state) { RunMeanPath(state, LongTrack(0), 0); }

void BM_MeanPath301With31Removals(benchmark::State& state) {
  const MeteorTrack result = RunMeanPath(state, LongTrack(40), 1);
  if (result.NumOfUsedPoints != MaxMeteorPoints - 31) state.SkipWithError("not 31 removal passes");
}

void BM_MeanPath50WithTwoOutliers(benchmark::State& state) {
  MeteorMotion m;
  m.accelerationDegPerS2 = -10.0;
  const MeteorTrack track = NoisyTrack(m, 50, WideFieldCamera(1), 0.25, 1, {{15, 1.0}, {32, -0.8}});
  const MeteorTrack result = RunMeanPath(state, track, 1);
  if (result.NumOfUsedPoints != 48) state.SkipWithError("not the two outliers removed");
}

// The plain least squares of the same 301 points with Eigen 3.4: the pole
// as the eigenvector of the smallest eigenvalue of sum u u^T (the normal of
// the plane nearest all points), oriented along the motion; positions along
// the circle; a cubic in time by Householder QR; the fitted positions back
// to right ascension and declination, the speed at the first point and the
// RMS distance from the fit.
void BM_EigenPlainFit301(benchmark::State& state) {
  const MeteorTrack track = LongTrack(0);
  const int n = track.NumOfPoints;
  std::vector<double> meanRa(static_cast<std::size_t>(n)), meanDe(static_cast<std::size_t>(n));
  double velocity = 0.0, rms = 0.0;
  for (auto _ : state) {
    Eigen::Matrix<double, Eigen::Dynamic, 3> u(n, 3);
    Eigen::VectorXd tau(n);
    for (int i = 0; i < n; ++i) {
      const double a = track.Ra[i] * kPi / 12.0, d = track.De[i] * kPi / 180.0;
      u.row(i) << std::cos(a) * std::cos(d), std::sin(a) * std::cos(d), std::sin(d);
      tau(i) = track.Time[i] + (i > 0 && track.Time[i] < tau(i - 1) ? 60.0 : 0.0);
    }
    const Eigen::Matrix3d scatter = u.transpose() * u;
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(scatter);
    Eigen::Vector3d pole = solver.eigenvectors().col(0);
    const Eigen::Vector3d first = u.row(0).transpose(), last = u.row(n - 1).transpose();
    if (pole.dot(first.cross(last)) < 0.0) pole = -pole;
    // Frame: e1 towards the first point's projection, e2 = pole x e1.
    const Eigen::Vector3d e1 = (first - pole * pole.dot(first)).normalized();
    const Eigen::Vector3d e2 = pole.cross(e1);
    Eigen::VectorXd along(n);
    double previous = 0.0;
    for (int i = 0; i < n; ++i) {
      double l = std::atan2(u.row(i).dot(e2), u.row(i).dot(e1));
      while (l - previous > kPi) l -= 2.0 * kPi;
      while (l - previous < -kPi) l += 2.0 * kPi;
      along(i) = previous = l;
    }
    const double meanTime = tau.mean();
    Eigen::MatrixXd vandermonde(n, 4);
    for (int i = 0; i < n; ++i) {
      const double d = tau(i) - meanTime;
      vandermonde.row(i) << 1.0, d, d * d, d * d * d;
    }
    const Eigen::Vector4d c = vandermonde.householderQr().solve(along);
    const Eigen::VectorXd fitted = vandermonde * c;
    const double d0 = tau(0) - meanTime;
    velocity = (c(1) + 2.0 * c(2) * d0 + 3.0 * c(3) * d0 * d0) * 180.0 / kPi;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
      const Eigen::Vector3d p = std::cos(fitted(i)) * e1 + std::sin(fitted(i)) * e2;
      const Eigen::Vector3d v = u.row(i).transpose();
      const double dev = std::atan2(p.cross(v).norm(), p.dot(v));
      sum += dev * dev;
      meanRa[static_cast<std::size_t>(i)] = std::atan2(p.y(), p.x()) * 12.0 / kPi;
      meanDe[static_cast<std::size_t>(i)] = std::asin(p.z()) * 180.0 / kPi;
    }
    rms = std::sqrt(sum / n) * 180.0 / kPi;
    benchmark::DoNotOptimize(meanRa.data());
    benchmark::DoNotOptimize(meanDe.data());
    benchmark::DoNotOptimize(rms);
  }
  state.counters["items"] = 1;
  state.counters["velocity"] = velocity;
}

BENCHMARK(BM_MeanPath301NoRemoval)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EigenPlainFit301)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeanPath301With31Removals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeanPath50WithTwoOutliers)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv, {{"BM_MeanPath301NoRemoval", "BM_EigenPlainFit301"}});
}
