// Every module of the calibration back at program start, for tests and
// benchmarks that must not inherit another one's tables, caches or
// allocators.
#pragma once

#include "calibration/frame_analysis.h"
#include "calibration/meteor_path.h"
#include "calibration/plate.h"
#include "calibration/refstars.h"
#include "calibration/ring_background.h"
#include "calibration/sky_charts.h"
#include "calibration/sky_to_pixel.h"
#include "calibration/star_brightness.h"
#include "calibration/star_catalog.h"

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
