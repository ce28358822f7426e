// Dark field loading and subtraction.
#include "station/dark_field.h"

#include <cstdio>

#include "platform/imaging.h"
#include "tool/console/messages.h"

int LoadDarkfield(long system, const char* fileName, int width, int height, unsigned char* pixels,
                  char* reserved1, char* reserved2) {
  if (std::FILE* file = std::fopen(fileName, "rb")) {
    char reserved[2];
    const std::size_t got = std::fseek(file, 6, SEEK_SET) == 0 ? std::fread(reserved, 1, 2, file) : 0;
    if (got >= 1) *reserved1 = reserved[0];
    if (got >= 2) *reserved2 = reserved[1];
    std::fclose(file);
  }

  const long buf = MbufImport(fileName, ImagingFileBmp, ImagingImportNewBuffer, system, nullptr);
  if (buf == 0) {
    ReportMessage("\nWARNING: Could not open darkfield '%s' for read!\n", fileName);
    return 0;
  }
  const long bufWidth = MbufInquire(buf, ImagingSizeX, nullptr);
  const long bufHeight = MbufInquire(buf, ImagingSizeY, nullptr);
  const long bits = MbufInquire(buf, ImagingSizeBit, nullptr);
  if (bufWidth != width || bufHeight != height || bits != 8) {
    MbufFree(buf);
    ReportMessage("\nWARNING: Darkfield '%s' is not a supported BMP file type!\n", fileName);
    ReportMessage("         An uncompressed 8-bit Windows-BMP-File of %i x %i pixels is expected.\n", width,
                  height);
    return 0;
  }
  if (MbufInquire(buf, ImagingSizeBand, nullptr) == 1) {
    MbufGet(buf, pixels);
    MbufFree(buf);
    return 1;
  }
  // MbufGet delivers every band; a one-band copy takes the first only.
  const long first = MbufAlloc2d(system, width, height, ImagingType8Bit, ImagingAttrImage, nullptr);
  if (first == 0) {
    MbufFree(buf);
    ReportMessage("\nWARNING: Could not allocate memory for darkfield '%s'!\n", fileName);
    return 0;
  }
  MbufCopy(buf, first);
  MbufGet(first, pixels);
  MbufFree(first);
  MbufFree(buf);
  return 1;
}

void SubtractDarkfield(unsigned char* frame, const unsigned char* dark, int count) {
  // Written as a saturating subtraction without branches, so that the
  // compiler turns the loop into vector code (psubusb on x86).
  for (int i = 0; i < count; ++i) {
    const unsigned char f = frame[i];
    const unsigned char d = dark[i];
    frame[i] = static_cast<unsigned char>(f >= d ? f - d : 0);
  }
}
