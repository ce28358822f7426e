#include "tool/kestrix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "calibration/calibration.h"
#include "calibration/geometry/sphere.h"
#include "calibration/refstar_file/refstars.h"
#include "common/globals.h"
#include "platform/ending_signals.h"
#include "tool/console/cp437.h"
#include "tool/console/keys.h"
#include "tool/console/log_files.h"
#include "tool/dialog.h"
#include "tool/field_of_view.h"
#include "tool/marking.h"
#include "tool/output_line.h"
#include "tool/run_files.h"

namespace {

// The run's PlateSolution with the plate-constant matrix that the reader
// hangs on it; both go when the run ends, on every road.
struct PlateRelease {
  void operator()(PlateSolution* record) const { FreePlateSolution(record); }
};
using PlateRecord = std::unique_ptr<PlateSolution, PlateRelease>;

// Reads and calibrates the reference star file; on failure shows the
// reader's message a second time, without its leading line end.
int ReadReferenceStars(const ToolRun& run, PlateSolution* record) {
  std::snprintf(RefStarFileName, sizeof RefStarFileName, "%s", run.RefFileName);
  std::memset(static_cast<void*>(record), 0, sizeof *record);
  if (InitRefStars(record, nullptr, -2) != 0) return 1;
  const char* message = MessageBuffer[0] == '\n' ? MessageBuffer + 1 : MessageBuffer;
  WriteMessageText(message, stdout);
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

// A descriptor 0, 1 or 2 that the run was started without is opened on
// /dev/null, so that no file that the run opens takes its place (the output
// file as standard output, a log file's stream on the output file).
void OpenMissingStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one.
    (void)open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
  }
}

// Checks the output file without creating it; 0 after the message when it
// could not be written or is one of the input files.
int CheckRunOutput(const ToolRun& run, OutputFile* output) {
  const FileLocation where = LocateFile(run.OutputFileName);
  if (CheckOutputFile(run.OutputFileName, output) != 0 && !(where.exists && IsRunFile(where.file, RunInputs))) {
    return 1;
  }
  PrintInvalidOutputName(run.OutputFileName);
  return 0;
}

// The log files of the marking may be none of the run's files: the
// reference star file, the image and the output file, also where the output
// file would be created.  0 after the message when one is, or is a link or
// not a regular file.
int LogFilesAreFree(const ToolRun& run) {
  const FileLocation output = LocateFile(run.OutputFileName);
  for (const char* extension : {".out", ".err"}) {
    const std::string log = MarkingLogPath(extension);
    if (!output.exists && SameLocation(output, LocateFile(log.c_str()))) {
      PrintLogFileIsARunFile(log.c_str());
      return 0;
    }
  }
  FileIdentity files[MaxRunFileIdentities];
  const int count = RunFileIdentities(RunInputs | RunOutput, files);
  return CheckLogFiles(DataDirectory, MarkingLogName, files, count);
}

// A screen dump goes into none of the run's files.
bool MayDumpInto(const char* fileName) { return !LeadsToRunFile(fileName); }

}  // namespace

int RunKestrix(int argc, char** argv) {
  OpenMissingStandardDescriptors();
  // A write beyond a file-size limit fails as any other write does, instead
  // of ending the program in the middle of the line.
  (void)std::signal(SIGXFSZ, SIG_IGN);
  // Every file that the run makes is made with the handlers in place, so
  // that the actions which remove it can run.
  InstallEndingHandlers();
  StartupHook();
  if (argc < 2 || argc > 4) {
    PrintUsage();
    return PressAnyKeyAndFail();
  }
  ToolRun run{};
  if (ChooseFileNames(argc, argv, &run) == 0) return PressAnyKeyAndFail();
  SetRunFiles(run);
  SetScreenDumpCheck(MayDumpInto);

  PlateRecord record(NewPlateSolution());
  if (record == nullptr) {
    std::fputs("ERROR: Could not allocate memory for the plate solution!\n", stdout);
    return PressAnyKeyAndFail();
  }
  if (RunDialog(&run) == 0) return -1;

  if (ReadReferenceStars(run, record.get()) == 0) return PressAnyKeyAndFail();
  UseReferenceDate(record.get());

  OutputFile output{};
  if (CheckRunOutput(run, &output) == 0) return PressAnyKeyAndFail();

  char header[2 * TextBufferSize];
  FormatLineHeader(header, sizeof header, run.CameraName, run.StationType,
                   ColorTable[run.ColorIndex].Code, record.get());
  if (run.ImageFileName != nullptr) {
    if (LogFilesAreFree(run) == 0) return PressAnyKeyAndFail();
    return MarkFieldOfView(record.get(), run.ImageFileName, &output, header);
  }
  const int appended = AppendBorderLine(record.get(), header, &output);
  if (CloseOutputFile(&output) != 0 || appended != 1) {
    if (appended == OutputRefused) {
      PrintInvalidOutputName(run.OutputFileName);
    } else {
      PrintMessageText("ERROR: Could not write to the output file '%s'!\n", run.OutputFileName);
    }
    return PressAnyKeyAndFail();
  }
  return 0;
}
