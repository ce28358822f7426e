// Graphics of the imaging layer: lines, rectangles and text drawn into the
// first band of a buffer, clipped pixel by pixel at its border.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/imaging.h"
#include "platform/imaging_objects.h"

namespace {

// Foreground of every drawing: white, which stands out against the grey
// around images and against most of the night sky in them.
constexpr std::uint8_t ForegroundLevel = 255;
// The level behind the glyphs of every later MgraText call. It starts at 0 and is set by
// MgraBackColor.
std::uint8_t textBackground = 0;

// Coordinates beyond this are refused, so that no call runs for ages.
constexpr std::int64_t MaxCoordinate = 1 << 20;

// The font: printable ASCII from the blank (32) to the tilde (126), sixteen
// characters per band of nine rows, each glyph five columns wide ('#' ink,
// '.' paper) and one blank apart.  Rows 0 to 6 hold capitals and digits
// (row 6 is the base line), rows 7 and 8 the descenders.
constexpr std::string_view FontSheet = R"(
..... ..#.. .#.#. .#.#. ..#.. ##... .##.. ..#.. ...#. .#... ..... ..... ..... ..... ..... .....
..... ..#.. .#.#. .#.#. .#### ##..# #..#. ..#.. ..#.. ..#.. ..#.. ..#.. ..... ..... ..... ....#
..... ..#.. .#.#. ##### #.#.. ...#. #.#.. .#... .#... ...#. #.#.# ..#.. ..... ..... ..... ...#.
..... ..#.. ..... .#.#. .###. ..#.. .#... ..... .#... ...#. .###. ##### ..... ##### ..... ..#..
..... ..#.. ..... ##### ..#.# .#... #.#.# ..... .#... ...#. #.#.# ..#.. ..... ..... ..... .#...
..... ..... ..... .#.#. ####. #..## #..#. ..... ..#.. ..#.. ..#.. ..#.. .##.. ..... .##.. #....
..... ..#.. ..... .#.#. ..#.. ...## .##.# ..... ...#. .#... ..... ..... .##.. ..... .##.. .....
..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..#.. ..... ..... .....
..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .#... ..... ..... .....
.###. ..#.. .###. ##### ...#. ##### ..##. ##### .###. .###. ..... ..... ...#. ..... .#... .###.
#...# .##.. #...# ...#. ..##. #.... .#... ....# #...# #...# .##.. .##.. ..#.. ..... ..#.. #...#
#..## ..#.. ....# ..#.. .#.#. ####. #.... ...#. #...# #...# .##.. .##.. .#... ##### ...#. ....#
#.#.# ..#.. ...#. ...#. #..#. ....# ####. ..#.. .###. .#### ..... ..... #.... ..... ....# ...#.
##..# ..#.. ..#.. ....# ##### ....# #...# .#... #...# ....# .##.. .##.. .#... ##### ...#. ..#..
#...# ..#.. .#... #...# ...#. #...# #...# .#... #...# ...#. .##.. .##.. ..#.. ..... ..#.. .....
.###. .###. ##### .###. ...#. .###. .###. .#... .###. .##.. ..... ..#.. ...#. ..... .#... ..#..
..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .#... ..... ..... ..... .....
..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....
.###. .###. ####. .###. ###.. ##### ##### .###. #...# .###. ..### #...# #.... #...# #...# .###.
#...# #...# #...# #...# #..#. #.... #.... #...# #...# ..#.. ...#. #..#. #.... ##.## #...# #...#
....# #...# #...# #.... #...# #.... #.... #.... #...# ..#.. ...#. #.#.. #.... #.#.# ##..# #...#
.##.# ##### ####. #.... #...# ####. ####. #.### ##### ..#.. ...#. ##... #.... #.#.# #.#.# #...#
#.#.# #...# #...# #.... #...# #.... #.... #...# #...# ..#.. ...#. #.#.. #.... #...# #..## #...#
#.#.# #...# #...# #...# #..#. #.... #.... #...# #...# ..#.. #..#. #..#. #.... #...# #...# #...#
.###. #...# ####. .###. ###.. ##### #.... .#### #...# .###. .##.. #...# ##### #...# #...# .###.
..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....
..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....
####. .###. ####. .#### ##### #...# #...# #...# #...# #...# ##### .###. ..... .###. ..#.. .....
#...# #...# #...# #.... ..#.. #...# #...# #...# #...# #...# ....# .#... #.... ...#. .#.#. .....
#...# #...# #...# #.... ..#.. #...# #...# #...# .#.#. #...# ...#. .#... .#... ...#. #...# .....
####. #...# ####. .###. ..#.. #...# #...# #.#.# ..#.. .#.#. ..#.. .#... ..#.. ...#. ..... .....
#.... #.#.# #.#.. ....# ..#.. #...# #...# #.#.# .#.#. ..#.. .#... .#... ...#. ...#. ..... .....
#.... #..#. #..#. ....# ..#.. #...# .#.#. #.#.# #...# ..#.. #.... .#... ....# ...#. ..... .....
#.... .##.# #...# ####. ..#.. .###. ..#.. .#.#. #...# ..#.. ##### .###. ..... .###. ..... .....
..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....
..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... #####
.#... ..... #.... ..... ....# ..... ..##. ..... #.... ..#.. ...#. #.... .##.. ..... ..... .....
..#.. ..... #.... ..... ....# ..... .#..# ..... #.... ..... ..... #.... ..#.. ..... ..... .....
...#. .###. #.##. .###. .##.# .###. .#... .#### #.##. .##.. ..##. #..#. ..#.. ##.#. #.##. .###.
..... ....# ##..# #.... #..## #...# ###.. #...# ##..# ..#.. ...#. #.#.. ..#.. #.#.# ##..# #...#
..... .#### #...# #.... #...# ##### .#... #...# #...# ..#.. ...#. ##... ..#.. #.#.# #...# #...#
..... #...# #...# #...# #...# #.... .#... #...# #...# ..#.. ...#. #.#.. ..#.. #.#.# #...# #...#
..... .#### ####. .###. .#### .###. .#... .#### #...# .###. ...#. #..#. .###. #.#.# #...# .###.
..... ..... ..... ..... ..... ..... ..... ....# ..... ..... #..#. ..... ..... ..... ..... .....
..... ..... ..... ..... ..... ..... ..... .###. ..... ..... .##.. ..... ..... ..... ..... .....
..... ..... ..... ..... .#... ..... ..... ..... ..... ..... ..... ...#. ..#.. .#... .....
..... ..... ..... ..... .#... ..... ..... ..... ..... ..... ..... ..#.. ..#.. ..#.. .....
####. .#### #.##. .#### ###.. #...# #...# #...# #...# #...# ##### ..#.. ..#.. ..#.. .#...
#...# #...# ##..# #.... .#... #...# #...# #...# .#.#. #...# ...#. .#... ..#.. ...#. #.#.#
#...# #...# #.... .###. .#... #...# #...# #.#.# ..#.. #...# ..#.. ..#.. ..#.. ..#.. ...#.
#...# #...# #.... ....# .#..# #..## .#.#. #.#.# .#.#. #...# .#... ..#.. ..#.. ..#.. .....
####. .#### #.... ####. ..##. .##.# ..#.. .#.#. #...# .#### ##### ...#. ..#.. .#... .....
#.... ....# ..... ..... ..... ..... ..... ..... ..... ....# ..... ..... ..... ..... .....
#.... ....# ..... ..... ..... ..... ..... ..... ..... .###. ..... ..... ..... ..... .....
)";

// ParseFontSheet checks the sheet against these dimensions and stops compilation if they do not
// match.
constexpr int GlyphColumns = 5;
constexpr int GlyphRows = 9;
constexpr int FirstGlyph = 32;
// 95 glyphs cover the codes 32 to 126.
constexpr int GlyphCount = 95;
// 95 glyphs fill six bands: five full bands and a last band of 15, whose lines are one glyph
// shorter.
constexpr int GlyphsPerBand = 16;
// Where the glyph stands inside its ImagingCharWidth x ImagingCharHeight cell.
constexpr int GlyphLeft = 1;
constexpr int GlyphTop = 1;

// Keeps every ink pixel inside its character cell, so neighbouring cells in MgraText never
// overlap.
static_assert(GlyphLeft + GlyphColumns <= ImagingCharWidth && GlyphTop + GlyphRows <= ImagingCharHeight);

// Row masks of every glyph, bit 4 the leftmost column.
using Glyph = std::array<std::uint8_t, GlyphRows>;

// Walks the sheet band by band, then row by row, then glyph by glyph. It reads five characters per
// glyph row and skips one separator after each.
constexpr std::array<Glyph, GlyphCount> ParseFontSheet() {
  std::array<Glyph, GlyphCount> glyphs{};
  // Character 0 is the line end right after the opening of the raw string.
  std::size_t position = 1;  // after the leading line end
  for (int band = 0; band * GlyphsPerBand < GlyphCount; ++band) {
    for (int row = 0; row < GlyphRows; ++row) {
      for (int column = 0; column < GlyphsPerBand; ++column) {
        const int glyph = band * GlyphsPerBand + column;
        if (glyph >= GlyphCount) break;
        std::uint8_t mask = 0;
        for (int bit = 0; bit < GlyphColumns; ++bit) {
          // Shifts each column in from the right. For example, "..#.." gives 00100, which is 4.
          mask = static_cast<std::uint8_t>(mask << 1 | (FontSheet.at(position++) == '#' ? 1 : 0));
        }
        glyphs.at(static_cast<std::size_t>(glyph)).at(static_cast<std::size_t>(row)) = mask;
        // Rows of a full band take 16 × 6 = 96 characters; rows of the last band take 15 × 6 = 90.
        ++position;  // the blank between glyphs, or the line end
      }
    }
  }
  // In constant evaluation, this throw or an out-of-range at() stops compilation. The expected
  // size is 1 + 5 × 9 × 96 + 9 × 90 = 5131 characters.
  if (position != FontSheet.size()) throw "the font sheet has another shape";
  return glyphs;
}

// Being constexpr, the sheet is parsed at compile time, so a malformed sheet cannot reach run
// time.
constexpr std::array<Glyph, GlyphCount> Font = ParseFontSheet();

void PutPixel(const ImagingObject& buffer, std::int64_t x, std::int64_t y, std::uint8_t level) {
  // Clips pixel by pixel, so shapes and text may start or end off the buffer, including at
  // negative coordinates.
  if (x < 0 || y < 0 || x >= buffer.width || y >= buffer.height) return;
  // Draws only into band 0, at row y.
  BufferRow(buffer, 0, static_cast<int>(y))[x] = level;
}

// The bound of ±2^20 keeps the differences and doubled error terms in DrawLine far from int64
// overflow. It also limits a line to about 2^21 steps.
bool InRange(long value) { return value >= -MaxCoordinate && value <= MaxCoordinate; }

// The buffer to draw a line or rectangle with corners (x1, y1) and (x2, y2)
// into, or nullptr (reported) when the buffer is unknown or a coordinate is
// out of range.
const ImagingObject* BufferForShape(long buf, long x1, long y1, long x2, long y2, const char* caller) {
  const ImagingObject* buffer = FindImagingObject(buf, ImagingKind::Buffer, caller);
  if (buffer == nullptr) return nullptr;
  // The check comes before any drawing, so a refused shape leaves the buffer untouched.
  if (!InRange(x1) || !InRange(y1) || !InRange(x2) || !InRange(y2)) {
    ImagingError("%s: coordinates are out of range.", caller);
    return nullptr;
  }
  return buffer;
}

// Every pixel of the digital line from (x1, y1) to (x2, y2), ends included.
void DrawLine(const ImagingObject& buffer, std::int64_t x1, std::int64_t y1, std::int64_t x2,
              std::int64_t y2) {
  // Bresenham's line walk, with dy kept negative so that one error term covers both axes. For
  // example, from (0,0) to (3,1): dx = 3, dy = -1, error = 2, and the pixels drawn are (0,0),
  // (1,0), (2,1) and (3,1).
  const std::int64_t dx = std::llabs(x2 - x1);
  const std::int64_t dy = -std::llabs(y2 - y1);
  const std::int64_t sx = x1 < x2 ? 1 : -1;
  const std::int64_t sy = y1 < y2 ? 1 : -1;
  std::int64_t error = dx + dy;
  for (;;) {
    PutPixel(buffer, x1, y1, ForegroundLevel);
    // Tested after plotting, so both ends are drawn and a line whose ends are equal draws one
    // pixel.
    if (x1 == x2 && y1 == y2) return;
    const std::int64_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x1 += sx;
    }
    // Both branches can apply in one step, which moves the point diagonally.
    if (twice <= dx) {
      error += dx;
      y1 += sy;
    }
  }
}

}  // namespace

// The graphics context is ignored, so one background level is shared by all contexts.
void MgraBackColor(long /*graphicsContext*/, double value) { textBackground = ImagingLevel(value); }

void MgraText(long /*graphicsContext*/, long buf, long x, long y, const char* text) {
  const ImagingObject* buffer = FindImagingObject(buf, ImagingKind::Buffer, "MgraText");
  if (buffer == nullptr || text == nullptr) return;
  if (!InRange(x) || !InRange(y)) {
    ImagingError("MgraText: position (%ld, %ld) is out of range.", x, y);
    return;
  }
  std::int64_t left = x;
  // Stops at the terminator or once a cell would start at or beyond the right border. Cells
  // further left, including those at negative x, are still walked and clipped.
  for (const char* c = text; *c != '\0' && left < buffer->width; ++c, left += ImagingCharWidth) {
    // The unsigned char cast keeps bytes of 128 and above positive. They give codes of 96 or more,
    // which are not printable, so their cells are drawn as background only.
    const int code = static_cast<unsigned char>(*c) - FirstGlyph;
    const bool printable = code >= 0 && code < GlyphCount;
    for (int row = 0; row < ImagingCharHeight; ++row) {
      // Cell rows above GlyphTop or below the glyph's last row get mask 0 and so show only
      // background.
      const int glyphRow = row - GlyphTop;
      const std::uint8_t mask =
          printable && glyphRow >= 0 && glyphRow < GlyphRows
              ? Font[static_cast<std::size_t>(code)][static_cast<std::size_t>(glyphRow)]
              : 0;
      for (int column = 0; column < ImagingCharWidth; ++column) {
        // Cell column GlyphLeft maps to bit 4, the glyph's leftmost column, and GlyphLeft + 4 maps
        // to bit 0. With GlyphLeft 1, column 0 gives bit 5, which is out of range and drawn as
        // paper.
        const int bit = GlyphColumns - 1 - (column - GlyphLeft);
        const bool ink = bit >= 0 && bit < GlyphColumns && (mask >> bit & 1) != 0;
        // The whole cell is painted, background included, so text replaces whatever lay beneath
        // it.
        PutPixel(*buffer, left + column, y + row, ink ? ForegroundLevel : textBackground);
      }
    }
  }
}

void MgraLine(long /*graphicsContext*/, long buf, long x1, long y1, long x2, long y2) {
  const ImagingObject* buffer = BufferForShape(buf, x1, y1, x2, y2, "MgraLine");
  if (buffer == nullptr) return;
  DrawLine(*buffer, x1, y1, x2, y2);
}

void MgraRect(long /*graphicsContext*/, long buf, long x1, long y1, long x2, long y2) {
  const ImagingObject* buffer = BufferForShape(buf, x1, y1, x2, y2, "MgraRect");
  if (buffer == nullptr) return;
  // The four sides share their corners, and each corner is drawn twice at the same level. Corners
  // may be given in either order, because DrawLine steps in either direction.
  DrawLine(*buffer, x1, y1, x2, y1);
  DrawLine(*buffer, x2, y1, x2, y2);
  DrawLine(*buffer, x2, y2, x1, y2);
  DrawLine(*buffer, x1, y2, x1, y1);
}
