#include "station/speaker_break_disk.h"

#include <climits>
#include <cmath>

#include "platform/ctrl_break.h"
#include "platform/drives.h"
#include "platform/ports.h"

namespace {

struct SpeakerBreakDiskState {
  int systemControl = 0;    // port 61h as SpeakerOn found it
  bool breakKept = false;   // an action is kept, to be put back by RestoreCtrlBreak
  BreakVector keptBreak{};  // the action the first DisableCtrlBreak found
};

SpeakerBreakDiskState gState;

}  // namespace

void SpeakerOn() {
  gState.systemControl = PortIn(SystemControlPort);
  PortOut(SystemControlPort, gState.systemControl | 0x03);
}

void SpeakerRestore() { PortOut(SystemControlPort, gState.systemControl); }

void NullBreakHandler(int /*signal*/) {}

void DisableCtrlBreak() {
  const BreakVector null = BreakVectorOf(NullBreakHandler);
  // Disabled already: the kept action stays the one found before the first
  // call; keeping NullBreakHandler would leave Ctrl-Break off after the
  // restore.
  if (gState.breakKept) {
    (void)SetBreakVector(&null);
    return;
  }
  BreakVector current{};
  if (GetBreakVector(&current) == 0) return;
  if (SetBreakVector(&null) == 0) return;
  gState.keptBreak = current;
  gState.breakKept = true;
}

void RestoreCtrlBreak() {
  // Without a kept action there is nothing to put back: installing an empty
  // one would throw away the program's own.  Once put back the action is no
  // longer kept, so that the next DisableCtrlBreak keeps the one then
  // installed.
  if (gState.breakKept && SetBreakVector(&gState.keptBreak) != 0) gState.breakKept = false;
}

void FlushDiskCache() { FlushDisks(); }

void DeleteTree(const char* path) { (void)RemoveTree(path); }

int FreeDiskMegabytes() {
  DiskSpace space{};
  if (GetDiskSpace(&space) == 0) return 0;
  const double megabytes = static_cast<double>(space.availableClusters) *
                           static_cast<double>(space.sectorsPerCluster) *
                           static_cast<double>(space.bytesPerSector) / 1024.0 / 1024.0;
  if (!(megabytes >= 0.0)) return 0;
  if (megabytes >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(std::floor(megabytes));
}

void ResetSpeakerBreakDisk() { gState = SpeakerBreakDiskState{}; }
