// Every module of the calibration back at program start, for tests and
// benchmarks that must not inherit another one's tables, caches or
// allocators.
#pragma once

#include "calibration/charts/sky_charts.h"
#include "calibration/charts/star_catalog.h"
#include "calibration/frame_analysis/frame_analysis.h"
#include "calibration/frame_analysis/ring_background.h"
#include "calibration/frame_analysis/star_brightness.h"
#include "calibration/meteor_path/meteor_path.h"
#include "calibration/plate.h"
#include "calibration/refstar_file/refstars.h"
#include "calibration/sky_to_pixel.h"

inline void ResetCalibrationModules() {
  ResetPlate();
  ResetSkyToPixel();
  ResetStarCatalog();
  ResetRefStars();
  ResetRingBackground();
  ResetStarBrightness();
  ResetFrameAnalysis();
  ResetSkyCharts();
  ResetMeanMeteorPath();
}
