#include "tool/marking.h"

int MarkFieldOfView(PlateSolution* /*record*/, const char* /*imageFileName*/,
                    std::FILE* /*outputFile*/, const char* /*header*/) {
  // The imaging layer that shows the image is not part of this build yet.
  std::fputs("ERROR: Marking the field of view on a reference image is not available!\n", stdout);
  std::fflush(stdout);
  return -1;
}
