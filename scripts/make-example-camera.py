#!/usr/bin/env python3
"""Writes examples/pal-camera.ref, the reference star file of a synthetic PAL
camera, and examples/pal-camera.bmp, the camera's reference image.

The camera is made up, so that its projection is known exactly:

- Site: latitude 51.5 N, longitude 13.25 E, 120 m; an unguided camera whose
  reference stars were measured on 2021-08-12 at 22:00:00 UT.
- Frame 384 x 288 pixels with square pixels, plate centre (192, 144).
- Lens: the tangent plane of a gnomonic projection about RA 2h, Dec +55 deg
  (the textbook projection, e.g. Smart, Textbook on Spherical Astronomy,
  or Calabretta & Greisen 2002, "TAN"), a focal length of 500 pixels, the
  image turned by 10 degrees against north-up / east-left, and a barrel
  distortion: the standard coordinates grow by (1 + 0.08 r^2) with r the
  distance from the centre in units of the focal length.  That is a
  polynomial of order 3 in the pixel offsets, so a third-order plate fit
  reproduces the projection exactly.
- Stars: 15 pairs of pixel positions that lie symmetric about the plate
  centre (so that the mean of the stars' directions is the tangent point and
  their mean pixel the plate centre); the sky position of each is computed
  from its pixel by the projection above.  Magnitudes run from 0.6 to 5.2,
  colour indices B-V from -0.1 to 1.5, and each pixel sum follows
      V - 0.25 (B-V) = -2.5 log10(pixel sum) + 10,
  a camera that sees red stars a little brighter, with its limit near 7 mag.

- Image: the frame as an 8-bit grey BMP (bottom row first, a grey colour
  table), a dark sky of level 16 with every star a round Gaussian spot of
  sigma 2 pixels centred on its pixel position, whose grey values above the
  sky add up to the star's pixel sum (rounded, at most 255).

The end-to-end tests of the tool compute the azimuth and altitude of frame
pixels from the same constants (see tests/tool/field_of_view_line_test.cpp);
change them together.

Usage: scripts/make-example-camera.py [output]   (default examples/pal-camera.ref;
the image goes beside it, with the extension .bmp)
"""

import math
import os
import struct
import sys

WIDTH, HEIGHT = 384, 288
CENTER_X, CENTER_Y = 192.0, 144.0
RA0_HOURS, DEC0_DEG = 2.0, 55.0
FOCAL_PX = 500.0
ROTATION_DEG = 10.0
BARREL = 0.08
ZERO_POINT = 10.0
COLOR_TERM = 0.25

# Pixel offsets from the plate centre of one star of each pair; the other
# star of the pair sits at the opposite offset.
OFFSETS = [
    (-170.25, -120.50), (-120.75, -60.25), (-60.50, -125.75), (-15.25, -90.50),
    (40.75, -130.25), (95.50, -100.75), (150.25, -115.50), (175.50, -40.25),
    (-175.75, 20.50), (-110.25, 35.75), (-55.75, 10.25), (20.50, -30.75),
    (70.25, 25.50), (130.75, 60.25), (-140.50, 125.25),
]
COLORS = [-0.1, 0.0, 0.3, 0.6, 0.9, 1.2, 1.5]


def pixel_to_sky(x, y):
    """Pixel (x, y; y downwards) to (RA hours, Dec degrees)."""
    u = (x - CENTER_X) / FOCAL_PX
    v = (CENTER_Y - y) / FOCAL_PX  # upwards
    t = math.radians(ROTATION_DEG)
    east = -(u * math.cos(t) - v * math.sin(t))  # east is on the left
    north = u * math.sin(t) + v * math.cos(t)
    grow = 1.0 + BARREL * (u * u + v * v)
    xi, eta = east * grow, north * grow
    # Inverse gnomonic projection about (ra0, dec0).
    ra0, de0 = math.radians(RA0_HOURS * 15.0), math.radians(DEC0_DEG)
    denom = math.cos(de0) - eta * math.sin(de0)
    ra = ra0 + math.atan2(xi, denom)
    de = math.atan2(math.sin(de0) + eta * math.cos(de0), math.hypot(xi, denom))
    return (math.degrees(ra) / 15.0) % 24.0, math.degrees(de)


SKY_LEVEL = 16
SPOT_SIGMA_PX = 2.0


def write_image(path, stars):
    """stars: (x, y, pixel sum).  Writes the frame as an 8-bit grey BMP."""
    frame = [[float(SKY_LEVEL)] * WIDTH for _ in range(HEIGHT)]
    reach = int(4 * SPOT_SIGMA_PX) + 1
    for x, y, pixel_sum in stars:
        peak = pixel_sum / (2.0 * math.pi * SPOT_SIGMA_PX ** 2)
        for row in range(max(0, int(y) - reach), min(HEIGHT, int(y) + reach + 1)):
            for column in range(max(0, int(x) - reach), min(WIDTH, int(x) + reach + 1)):
                r2 = (column - x) ** 2 + (row - y) ** 2
                frame[row][column] += peak * math.exp(-r2 / (2.0 * SPOT_SIGMA_PX ** 2))
    palette = b"".join(bytes((g, g, g, 0)) for g in range(256))
    pixels = b"".join(bytes(min(255, round(v)) for v in frame[row])
                      for row in reversed(range(HEIGHT)))  # bottom row first; 384 needs no padding
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    with open(path, "wb") as out:
        out.write(header + info + palette + pixels)


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "examples", "pal-camera.ref")
    stars = []
    for dx, dy in OFFSETS:
        stars.append((CENTER_X + dx, CENTER_Y + dy))
        stars.append((CENTER_X - dx, CENTER_Y - dy))
    spots = []
    lines = [
        "SiteCode 4711",
        "Longitude 13.250000",
        "Latitude 51.500000",
        "Altitude 120",
        "OperationMode unguided",
        "ReferenceDate 2021 8 12",
        "ReferenceTime 22 0 0",
        "NoiseLevel 10.0",
        "MaxStarDiameter 5.0",
        "MinStarDiameter 1.0",
        "VideoBrightness 128",
        "VideoContrast 128",
        "GammaCorrection 1.00",
        "CenterOfPlate  192  144",
        "OrderOfPlateConstants 3",
        "NumOfRefStars -1",
    ]
    for i, (x, y) in enumerate(stars):
        magnitude = round(0.6 + 0.16 * i, 1)
        color = COLORS[i % len(COLORS)]
        pixel_sum = round(10.0 ** ((ZERO_POINT - magnitude + COLOR_TERM * color) / 2.5))
        ra, de = pixel_to_sky(x, y)
        spots.append((x, y, pixel_sum))
        lines.append("RefStar%i %4.1f %4.1f %9i %10.6f %10.6f %7.3f %7.3f"
                     % (i + 1, magnitude, color, pixel_sum, ra, de, x, y))
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write("\n".join(lines) + "\n")
    write_image(os.path.splitext(path)[0] + ".bmp", spots)


if __name__ == "__main__":
    main()
