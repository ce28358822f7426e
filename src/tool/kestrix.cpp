#include "tool/kestrix.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "calibration/calibration.h"
#include "calibration/refstars.h"
#include "calibration/sphere.h"
#include "common/globals.h"
#include "tool/console/cp437.h"
#include "tool/dialog.h"
#include "tool/field_of_view.h"
#include "tool/marking.h"

namespace {

// The run's PlateSolution with the plate-constant matrix that the reader
// hangs on it; both go when the run ends, on every road.
struct PlateRelease {
  void operator()(PlateSolution* record) const { FreePlateSolution(record); }
};
using PlateRecord = std::unique_ptr<PlateSolution, PlateRelease>;

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads and calibrates the reference star file; on failure shows the
// reader's message a second time, without its leading line end.
int ReadReferenceStars(const ToolRun& run, PlateSolution* record) {
  std::snprintf(RefStarFileName, sizeof RefStarFileName, "%s", run.RefFileName);
  std::memset(static_cast<void*>(record), 0, sizeof *record);
  if (InitRefStars(record, nullptr, -2) != 0) return 1;
  const char* message = MessageBuffer[0] == '\n' ? MessageBuffer + 1 : MessageBuffer;
  WriteCp437(message, stdout);
  return 0;
}

// Every position of the run refers to 0h UT of the reference date.
void UseReferenceDate(PlateSolution* record) {
  ObservationDate.Day = ReferenceDate.Day;
  ObservationDate.Month = ReferenceDate.Month;
  ObservationDate.Year = ReferenceDate.Year;
  ObservationTime.Hour = 0;
  ObservationTime.Minute = 0;
  ObservationTime.Second = 0.0F;
  record->SiderealTime0h = static_cast<float>(SiderealTimeAt0h(
      ObservationDate.Year, ObservationDate.Month, ObservationDate.Day, record->Longitude));
}

// True when the output file exists and is the same file (device and inode,
// whatever the names or links) as the reference star file or the image, so
// that the line would be appended to an input.
bool OutputIsAnInput(const ToolRun& run) {
  struct stat output {};
  if (stat(run.OutputFileName, &output) != 0) return false;
  for (const char* input : {run.RefFileName, run.ImageFileName}) {
    struct stat status {};
    if (input != nullptr && stat(input, &status) == 0 && status.st_dev == output.st_dev &&
        status.st_ino == output.st_ino) {
      return true;
    }
  }
  return false;
}

// Opens the output file for appending, unbuffered, so that what the line
// writers hand over is on the disk or failed; nullptr after the message
// when it cannot be opened or is one of the input files.
std::FILE* OpenOutputFile(const ToolRun& run) {
  std::FILE* output = OutputIsAnInput(run) ? nullptr : std::fopen(run.OutputFileName, "a");
  if (output == nullptr) {
    std::printf("ERROR: The output file name '%s' is invalid!\n", run.OutputFileName);
    return nullptr;
  }
  std::setvbuf(output, nullptr, _IONBF, 0);
  return output;
}

}  // namespace

int RunKestrix(int argc, char** argv) {
  StartupHook();
  if (argc < 2 || argc > 4) {
    PrintUsage();
    return PressAnyKeyAndFail();
  }
  ToolRun run{};
  if (ChooseFileNames(argc, argv, &run) == 0) return PressAnyKeyAndFail();

  PlateRecord record(NewPlateSolution());
  if (record == nullptr) {
    std::fputs("ERROR: Could not allocate memory for the plate solution!\n", stdout);
    return PressAnyKeyAndFail();
  }
  if (RunDialog(&run) == 0) return -1;

  if (ReadReferenceStars(run, record.get()) == 0) return PressAnyKeyAndFail();
  UseReferenceDate(record.get());

  std::unique_ptr<std::FILE, FileClose> output(OpenOutputFile(run));
  if (output == nullptr) return PressAnyKeyAndFail();

  char header[2 * TextBufferSize];
  FormatLineHeader(header, sizeof header, run.CameraName, run.StationType,
                   ColorTable[run.ColorIndex].Code, record.get());
  if (run.ImageFileName != nullptr) {
    return MarkFieldOfView(record.get(), run.ImageFileName, output.release(), header);
  }
  if (AppendBorderLine(record.get(), header, output.get()) == 0 ||
      std::fclose(output.release()) != 0) {
    std::printf("ERROR: Could not write to the output file '%s'!\n", run.OutputFileName);
    return PressAnyKeyAndFail();
  }
  return 0;
}
