// Inside the imaging layer: the table of live objects that the identifiers
// name, and what the file, graphics and window parts need of it.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum class ImagingKind { Application, System, Display, Buffer };

struct ImagingObject {
  ImagingKind kind = ImagingKind::Buffer;
  // Application of a system, system of a display or of a buffer without
  // parent, parent of a child buffer; 0 for the application.
  long owner = 0;

  // Buffers.  The pixels are those of the root buffer, band after band, each
  // band rows top-down with `stride` bytes per row; a child sees the
  // rectangle at (offsetX, offsetY) of them.
  int width = 0;
  int height = 0;
  int bands = 0;
  int bits = 0;  // per band
  long attribute = 0;
  std::shared_ptr<std::vector<std::uint8_t>> pixels{};
  std::size_t stride = 0;
  std::size_t planeSize = 0;
  int offsetX = 0;
  int offsetY = 0;

  // Displays: size in pixels and the buffer shown, 0 for none.
  int displayWidth = 0;
  int displayHeight = 0;
  long shown = 0;
};

// The live object `id` of `kind`, or nullptr (reported as an error of
// `caller` when error printing is on).
ImagingObject* FindImagingObject(long id, ImagingKind kind, const char* caller);

// Prints "Imaging error: <text>\n" to standard error unless error printing
// was switched off.
void ImagingError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A new root buffer on system `sys` with its pixels cleared to 0; returns its
// identifier, 0 when the system is not live.  width, height: pixels;
// bands: 1 or 3; bits: per band; attribute: as given to MbufAlloc2d.
long NewImagingBuffer(long sys, int width, int height, int bands, int bits, long attribute,
                      const char* caller);

// First byte of row y (0 at the top) of band `band` of a buffer.
inline std::uint8_t* BufferRow(const ImagingObject& buffer, int band, int y) {
  return buffer.pixels->data() + static_cast<std::size_t>(band) * buffer.planeSize +
         static_cast<std::size_t>(buffer.offsetY + y) * buffer.stride +
         static_cast<std::size_t>(buffer.offsetX);
}

// A grey level given as a float64: rounded and limited to 0 to 255 (NaN 0).
inline std::uint8_t ImagingLevel(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 255.0) return 255;
  return static_cast<std::uint8_t>(std::lround(value));
}

// Window of the display part (display_window.cpp): shows the buffer selected
// on display `disp` when a graphical display is available; a no-op when
// headless.  HideDisplayWindow closes the window and gives the keyboard back.
void ShowDisplayWindow(long disp);
void HideDisplayWindow(long disp);
