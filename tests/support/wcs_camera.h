// wcslib's TAN projection set up as an order-1 synthetic camera, as an
// independent reference for the conversions between pixels and sky.  The
// record's xi and eta point to decreasing RA and Dec, so CD = -(plate
// constants) in degrees; FITS pixels count from 1.
#pragma once

#include <wcs.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "support/synthetic_camera.h"

class WcsTanCamera {
 public:
  explicit WcsTanCamera(const CameraGeometry& g) {
    wcs_.flag = -1;
    if (wcsini(1, 2, &wcs_) != 0) std::abort();
    std::snprintf(wcs_.ctype[0], 72, "%s", "RA---TAN");
    std::snprintf(wcs_.ctype[1], 72, "%s", "DEC--TAN");
    wcs_.crval[0] = CameraRa0(g) * 180.0 / std::numbers::pi;
    wcs_.crval[1] = CameraDe0(g) * 180.0 / std::numbers::pi;
    wcs_.crpix[0] = g.centerX + 1.0;
    wcs_.crpix[1] = g.centerY + 1.0;
    wcs_.altlin |= 2;
    const double t = g.rotationDeg * std::numbers::pi / 180.0;
    wcs_.cd[0] = -g.scaleDeg * std::cos(t);
    wcs_.cd[1] = g.scaleDeg * std::sin(t);
    wcs_.cd[2] = -g.scaleDeg * std::sin(t);
    wcs_.cd[3] = -g.scaleDeg * std::cos(t);
    if (wcsset(&wcs_) != 0) std::abort();
  }
  ~WcsTanCamera() { wcsfree(&wcs_); }
  WcsTanCamera(const WcsTanCamera&) = delete;
  WcsTanCamera& operator=(const WcsTanCamera&) = delete;

  // raHours, deDeg: position at the reference instant; x, y: out, 0-based
  // pixels.  False for a point on the far side of the sky.
  bool SkyToPixel(double raHours, double deDeg, double* x, double* y) {
    double world[2] = {raHours * 15.0, deDeg};
    double phi = 0.0, theta = 0.0, image[2] = {0.0, 0.0}, pixel[2] = {0.0, 0.0};
    int status = 0;
    if (wcss2p(&wcs_, 1, 2, world, &phi, &theta, image, pixel, &status) != 0 || status != 0) return false;
    *x = pixel[0] - 1.0;
    *y = pixel[1] - 1.0;
    return true;
  }

 private:
  wcsprm wcs_{};
};
