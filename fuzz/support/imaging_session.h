// The imaging application and system of the targets that read images:
// allocated at the first call, once per process, with the printing of the
// layer's errors switched off (damaged files are the rule there).
#pragma once

struct ImagingSession {
  long application;
  long system;
  long alive;  // ImagingLiveObjects() with the two alone, to compare after each input
};

const ImagingSession& TheImagingSession();
